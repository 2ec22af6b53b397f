# A name defined on lines of 1 to 6 digits, used on the lines between: its
# marked numbers in five columns up to three digits, wider after, and the
# lines it takes wrapped where the next field would pass their width.
{
    echo 'int v;'                                  # 1
    echo 'void f(void) {'                          # 2
    for i in $(seq 3 44); do echo '    v++;'; done # 3 .. 44
    echo '}'                                       # 45
    echo 'int v;'                                  # 46
    yes '' | head -n 413                           # 47 .. 459
    echo 'int v;'                                  # 460
    yes '' | head -n 773                           # 461 .. 1233
    echo 'int v;'                                  # 1234
    yes '' | head -n 8770                          # 1235 .. 10004
    echo 'int v;'                                  # 10005
    yes '' | head -n 113450                        # 10006 .. 123455
    echo 'int v; int w = v;'                       # 123456
} >marks.c
