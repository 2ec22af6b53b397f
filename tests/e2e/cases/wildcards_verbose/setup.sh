ln -s x1.c xs.c
ln -s nowhere.c xdangling.c
mkfifo xfifo.c
