// Link-time stand-ins (ld --wrap) for five services of the platform layer,
// so that the whole program can run in process, once per fuzz input:
//  - platform_exit ends a run by throwing fuzz::run_ended to the caller of
//    vok_main; outside such a run it is a finding (and ending through
//    _Exit would leave no crashing input behind);
//  - console_out and console_err are captured while a run is captured;
//  - get_clock gives a fixed time while a run is captured, so that the
//    headings are known;
//  - cpu_count gives fuzz::cpus while a run is captured, so that an input
//    chooses between reading files in turn and on worker threads.
#include "fuzz_check.h"

#include "platform/platform.h"

#include <string>
#include <string_view>

// The wrapped names are those of platform.h, mangled.
extern "C" {
[[noreturn]] void __wrap__Z13platform_exiti(int status);
void __wrap__Z11console_outSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view s);
void __wrap__Z11console_errSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view s);
void __real__Z11console_outSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view s);
void __real__Z11console_errSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view s);
sys_clock __wrap__Z9get_clockv();
sys_clock __real__Z9get_clockv();
unsigned __wrap__Z9cpu_countv();
unsigned __real__Z9cpu_countv();
}

void __wrap__Z13platform_exiti(int status)
{
    if (fuzz::captured) throw fuzz::run_ended{status};
    fuzz::fail("the run ended itself with status " + std::to_string(status) +
               " (see the ABORT message above)");
}

void __wrap__Z11console_outSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view s)
{
    if (fuzz::captured)
        fuzz::captured->out.append(s);
    else
        __real__Z11console_outSt17basic_string_viewIcSt11char_traitsIcEE(s);
}

void __wrap__Z11console_errSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view s)
{
    if (fuzz::captured)
        fuzz::captured->err.append(s);
    else
        __real__Z11console_errSt17basic_string_viewIcSt11char_traitsIcEE(s);
}

sys_clock __wrap__Z9get_clockv()
{
    if (fuzz::captured) return fuzz::fixed_clock;
    return __real__Z9get_clockv();
}

unsigned __wrap__Z9cpu_countv()
{
    if (fuzz::captured) return fuzz::cpus;
    return __real__Z9cpu_countv();
}
