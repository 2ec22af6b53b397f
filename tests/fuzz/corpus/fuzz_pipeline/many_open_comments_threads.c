Àx0 = y0;
/* left open
@@
x1 = y1;
still in comment */ z1;
@@
x2 = y2;
@@
x3 = y3;
/* left open
@@
x4 = y4;
still in comment */ z4;
@@
x5 = y5;
@@
x6 = y6;
/* left open
@@
x7 = y7;
still in comment */ z7;
@@
x8 = y8;
@@
x9 = y9;
/* left open
@@
x10 = y10;
still in comment */ z10;
@@
x11 = y11;
@@
x12 = y12;
/* left open
@@
x13 = y13;
still in comment */ z13;
@@
x14 = y14;
@@
x15 = y15;
/* left open
@@
x16 = y16;
still in comment */ z16;
@@
x17 = y17;
@@
x18 = y18;
/* left open
@@
x19 = y19;
still in comment */ z19;
@@
x20 = y20;
@@
x21 = y21;
/* left open
@@
x22 = y22;
still in comment */ z22;
@@
x23 = y23;
@@
x24 = y24;
/* left open
@@
x25 = y25;
still in comment */ z25;
@@
x26 = y26;
@@
x27 = y27;
/* left open
@@
x28 = y28;
still in comment */ z28;
@@
x29 = y29;
@@
x30 = y30;
/* left open
@@
x31 = y31;
still in comment */ z31;
@@
x32 = y32;
@@
x33 = y33;
/* left open
@@
x34 = y34;
still in comment */ z34;
@@
x35 = y35;
@@
x36 = y36;
/* left open
@@
x37 = y37;
still in comment */ z37;
@@
x38 = y38;
@@
x39 = y39;
/* left open
@@
x40 = y40;
still in comment */ z40;
@@
x41 = y41;
@@
x42 = y42;
/* left open
@@
x43 = y43;
still in comment */ z43;
@@
x44 = y44;
@@
x45 = y45;
/* left open
@@
x46 = y46;
still in comment */ z46;
@@
x47 = y47;
@@
x48 = y48;
/* left open
@@
x49 = y49;
still in comment */ z49;
@@
x50 = y50;
@@
x51 = y51;
/* left open
@@
x52 = y52;
still in comment */ z52;
@@
x53 = y53;
@@
x54 = y54;
/* left open
@@
x55 = y55;
still in comment */ z55;
@@
x56 = y56;
@@
x57 = y57;
/* left open
@@
x58 = y58;
still in comment */ z58;
@@
x59 = y59;
@@
x60 = y60;
/* left open
@@
x61 = y61;
still in comment */ z61;
@@
x62 = y62;
@@
x63 = y63;
/* left open
@@
x64 = y64;
still in comment */ z64;
@@
x65 = y65;
@@
x66 = y66;
/* left open
@@
x67 = y67;
still in comment */ z67;
@@
x68 = y68;
@@
x69 = y69;
/* left open
@@
x70 = y70;
still in comment */ z70;
@@
x71 = y71;
@@
x72 = y72;
/* left open
@@
x73 = y73;
still in comment */ z73;
@@
x74 = y74;
@@
x75 = y75;
/* left open
@@
x76 = y76;
still in comment */ z76;
@@
x77 = y77;
@@
x78 = y78;
/* left open
@@
x79 = y79;
still in comment */ z79;
