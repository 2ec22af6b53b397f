/* block 1 */
x = x + 2;
/* The number added grows by one from statement to statement. A block comment takes the place of
   each number ending in 1, so the step across it is two: after 10 comes 12. */
x = x + 3;
x = x + 4;
x = x + 5;
x = x + 6;
x = x + 7;
x = x + 8;
x = x + 9;
x = x + 10;
/* block 11 */
x = x + 12;
x = x + 13;
x = x + 14;
x = x + 15;
x = x + 16;
x = x + 17;
x = x + 18;
x = x + 19;
x = x + 20;
/* block 21 */
x = x + 22;
x = x + 23;
x = x + 24;
x = x + 25;
x = x + 26;
x = x + 27;
x = x + 28;
x = x + 29;
x = x + 30;
/* block 31 */
x = x + 32;
x = x + 33;
x = x + 34;
x = x + 35;
x = x + 36;
x = x + 37;
x = x + 38;
x = x + 39;
x = x + 40;
/* block 41 */
x = x + 42;
x = x + 43;
x = x + 44;
x = x + 45;
x = x + 46;
x = x + 47;
x = x + 48;
x = x + 49;
x = x + 50;
/* block 51 */
x = x + 52;
x = x + 53;
x = x + 54;
x = x + 55;
x = x + 56;
x = x + 57;
x = x + 58;
x = x + 59;
/* main stands where the statement adding 60 would come, so the run goes from 59 to 62 across this
   definition and the comment after it. */
int main(void) { return total(x); }
/* block 61 */
x = x + 62;
x = x + 63;
x = x + 64;
x = x + 65;
x = x + 66;
x = x + 67;
x = x + 68;
x = x + 69;
x = x + 70;
/* block 71 */
x = x + 72;
x = x + 73;
x = x + 74;
x = x + 75;
x = x + 76;
x = x + 77;
x = x + 78;
x = x + 79;
x = x + 80;
/* block 81 */
x = x + 82;
x = x + 83;
x = x + 84;
x = x + 85;
x = x + 86;
x = x + 87;
x = x + 88;
x = x + 89;
x = x + 90;
/* block 91 */
x = x + 92;
x = x + 93;
x = x + 94;
x = x + 95;
x = x + 96;
x = x + 97;
x = x + 98;
x = x + 99;
x = x + 100;
/* block 101 */
x = x + 102;
x = x + 103;
x = x + 104;
x = x + 105;
x = x + 106;
x = x + 107;
x = x + 108;
x = x + 109;
x = x + 110;
/* block 111 */
x = x + 112;
x = x + 113;
x = x + 114;
x = x + 115;
x = x + 116;
x = x + 117;
x = x + 118;
x = x + 119;
/* Last of the run: the numbers added go from 2 to 120, without 60 and without 11, 21 and so on to
   111. */
x = x + 120;
