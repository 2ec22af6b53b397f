// The run settings and their derived widths, the string helper messages
// are built with, and fatal, the one way a run fails.
#include "run/base/settings.h"

#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

run_settings settings;

void derive_widths(run_settings& s)
{
    s.token_width = s.sym_len + 2;
    s.refs_per_line = (s.page_width - s.sym_len - 3 - (s.opt_concat ? 9 : 0)) / 5;
}

std::string& concat_str(std::string& buf, std::initializer_list<std::string_view> parts)
{
    buf.clear();
    for (std::string_view s : parts) buf.append(s);
    return buf;
}

void say_why(std::string_view path, int error)
{
    std::string line;
    console_err(concat_str(line, {"vok: ", path, ": ", error_text(error), "\n"}));
}

void fatal(const char* format, ...)
{
    // The message is formatted without the general allocator where it fits,
    // as memory may be what ran out; a longer one is not cut short.
    char small[1024];
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    char* msg = small;
    if (n >= int(sizeof small)) {
        if (char* big = static_cast<char*>(std::malloc(std::size_t(n) + 1))) {
            std::vsnprintf(big, std::size_t(n) + 1, format, again);
            msg = big;
        }
    }
    va_end(again);
    console_err("\nABORT:- ");
    console_err(msg);
    console_err("\n");
    if (msg != small) std::free(msg);
    // The exit flushes and closes the files still open for writing.
    platform_exit(255);
}
