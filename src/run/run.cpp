#include "run/run.h"

#include "input/input.h"
#include "platform/platform.h"
#include "report/report.h"
#include "spool/spool.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

run_settings settings;
thread_local std::string line_buf;
thread_local int line_no = 0;

std::string& concat_str(std::string& buf, std::initializer_list<std::string_view> parts)
{
    buf.clear();
    for (std::string_view s : parts) buf.append(s);
    return buf;
}

void fatal(const char* format, ...)
{
    static bool failing = false;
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
    // Keep what was written so far; a second failure while closing must
    // not come back here.
    if (!failing) {
        failing = true;
        close_files();
    }
    platform_exit(255);
}

void usage()
{
    static const char* const rows[] = {
        "Usage: vok [-options] [-o outfile] infile[s]\n\n",
        "       -s  Spool output file to PRINT queue\n",
        "       -n  Narrow (80 column) output else wide (132)\n",
        "       -i  Expanded Symbols (31), else 8 chars.\n",
        "       -p  Print C source (with linenumbers) as well.\n",
        "       -c  Concatanate input files(s)\n",
        "       -o  Output to \"outfile\"\n\n",
        "Input files may have wild-card names\n",
        "Default input filetype is \".c\"\n",
        "Default output filename is \"<first_input_file>.REF\"\n\n",
        "E.G. VOK -NIC -O VOK VOK* SPOOL will do a combined\n",
        "     crossreference of VOK?????.C and SPOOL.C as VOK.REF\n\n",
    };
    for (const char* row : rows) console_out(row);
    fatal("?VOK-E-parameter error");
}

void option_pass(int count, const char** words)
{
    for (int j = 0; j < count; ++j) {
        const char* w = words[j];
        if (!w || w[0] != '-') continue;
        for (const char* p = w + 1; *p; ++p) {
            char c = (*p >= 'A' && *p <= 'Z') ? char(*p - 'A' + 'a') : *p;
            if (c == 'o') {
                words[j++] = nullptr;
                if (j >= count) usage();
                settings.out_name = words[j];
                break;
            }
            switch (c) {
            case 'c': ++settings.opt_concat; break;
            case 'i': settings.sym_len = 31; break;
            case 'm': ++settings.opt_modern; break;
            case 'n': settings.page_width = 80; break;
            case 'p': ++settings.opt_listing; break;
            case 's': ++settings.opt_spool; break;
            case 'v': ++settings.opt_verbose; break;
            default: usage();
            }
        }
        words[j] = nullptr;
    }
    settings.refs_per_line =
        (settings.page_width - settings.sym_len - 3 - (settings.opt_concat ? 9 : 0)) / 5;
}

namespace {

void no_memory() { out_of_memory(); }

} // namespace

int vok_main(int argc, char** argv)
{
    platform_init();
    std::set_new_handler(no_memory);
    console_err("C program Cross Referencer from PELMAR\n");
    last_name[0] = '\0';
    sys_clock clk = get_clock();
    date_str(clk);
    time_str(clk);

    std::vector<const char*> words(argv + 1, argv + argc);
    int count = int(words.size());
    option_pass(count, words.data());
    bool any_word = false;
    for (const char* w : words) any_word = any_word || w;
    if (!any_word) usage();

    bool reported = run_file_pass(count, words.data());
    if (reported && settings.opt_spool) spool_output();
    if (!close_files()) fatal("Cannot write output reference file %s\n", out_path.c_str());
    platform_exit(skipped_files ? 1 : 0);
}
