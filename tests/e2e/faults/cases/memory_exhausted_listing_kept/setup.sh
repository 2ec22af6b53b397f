# big.c: 2,000,000 distinct identifiers, far more than fit in the 250 MB
# of address space the run is given (thread stacks of 8 MiB included).
seq -f 'a%07.0f = 0;' 0 1999999 >big.c
