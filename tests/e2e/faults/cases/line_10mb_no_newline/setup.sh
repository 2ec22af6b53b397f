bash "$CASEDIR/make_a.sh" >a.c
