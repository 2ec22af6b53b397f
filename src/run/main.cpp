// The program's entry: hands the command words to vok_main.
#include "run/run.h"

int main(int argc, char** argv) { return vok_main(argc, argv); }
