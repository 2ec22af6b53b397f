printf("%d\n", n);
c = 'x'; s = "a \" b"; q = '\'';
y = 0x1F + y1 + 9z + 1e5 + 10L + 3.14f;
foo (x); bar	(y); baz(z);
If = WHILE + Int + while + entry + const + enum + void;
registered = continued + register_x;
$dollar = _under + a$ + a1 + a_ + aa + a;
Count = count + COUNT + count();
highébits;
unterminated = "string runs
next_line;
