// Linked with --wrap for platform_exit: in a fuzz run the program must
// never end itself (every fatal error on these inputs is a finding), and
// ending through _Exit would leave no crashing input behind.
#include "fuzz_check.h"

#include <string>

// The wrapped symbol is platform_exit(int), mangled.
extern "C" [[noreturn]] void __wrap__Z13platform_exiti(int status);

extern "C" void __wrap__Z13platform_exiti(int status)
{
    fuzz::fail("the run ended itself with status " + std::to_string(status) +
               " (see the ABORT message above)");
}
