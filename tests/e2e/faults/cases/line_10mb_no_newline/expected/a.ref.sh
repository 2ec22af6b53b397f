# The long line is listed as it was read, its CRs kept, without a line end;
# the cross-reference heading follows on the same report line.
stamp='DAY, DD MON YYYY HH:MM:SS'
printf '\fVOK Source Listing of: a.c\t%s\tPage 1\r\n\r\n' "$stamp"
printf '   1:\tfirst;\r\n'
printf '   2:\t'
bash "$CASEDIR/make_a.sh" | tail -c +8
printf '\fCross Reference list of: a        \t%s\tPage 2\r\n\r\n' "$stamp"
printf 'begin     :    2\r\nend       :    2\r\nfirst     :    1\r\nmid       :    2\r\n'
