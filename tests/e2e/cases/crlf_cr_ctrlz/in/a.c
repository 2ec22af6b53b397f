one = two;
threefour;

last_cr
five;six;
seven;
