/* Three bare names, then one statement that repeats a single name many times on its line. */
w1;
w2;
w3;
w = w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w + w;
