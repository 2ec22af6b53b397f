#include "run/run.h"

int main(int argc, char** argv) { return vok_main(argc, argv); }
