inside_comment;
*/ out2; // not_a_comment
**/ out3 /**/ out4 /***/ out5;
