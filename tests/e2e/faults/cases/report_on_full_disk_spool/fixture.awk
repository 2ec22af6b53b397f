# a.c: 600 lines, a listing of about 20 KiB.
BEGIN { LINES = 600 }
function line_text(k) { return "value" k " = value" (k - 1) " + 1;\n" }
