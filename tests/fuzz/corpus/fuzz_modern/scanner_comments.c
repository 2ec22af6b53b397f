@/*/ x */ y
/* a */*p = 0; still comment
more comment text with ident
end */ after_comment = 1;
/**/ z /***/ w /* ** / */ v
a / b /c d/ *e
/* open at the end of the file
