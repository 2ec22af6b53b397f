/* One expression statement that mentions a name without changing it. */
a;
