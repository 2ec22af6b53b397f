# a.c: 100,001 lines, each naming "v" and its own number; "w" stands on the
# lines where a 16-bit counter would wrap and where the numbers grow a digit.
BEGIN {
    LINES = 100001
    split("9999 10000 32767 32768 65535 65536 99999 100000 100001", w_at, " ")
    for (i in w_at) W[w_at[i]] = 1
}
function line_text(k) { return ((k in W) ? "v; w;" : "v;") " /* " k " */\n" }
