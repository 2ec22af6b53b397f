#include "run/run.h"

#include "input/input.h"
#include "platform/platform.h"
#include "report/report.h"
#include "scan/scan.h"
#include "spool/spool.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

run_settings settings;
std::string line_buf;
int line_no = 0;

std::string& concat_str(std::string& buf, std::initializer_list<std::string_view> parts)
{
    buf.clear();
    for (std::string_view s : parts) buf.append(s);
    return buf;
}

void fatal(const char* format, ...)
{
    static bool failing = false;
    char msg[4096];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(msg, sizeof msg, format, ap);
    va_end(ap);
    console_err("\nABORT:- ");
    console_err(msg);
    console_err("\n");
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

void outofmemory() { fatal("Not enough memory space, sorry.\n"); }

void read_file(sym_tree& tree)
{
    while (read_line()) {
        ++line_no;
        scan_pos = 0;
        while (next_ident()) enter_token(tree);
        if (settings.opt_listing) list_line();
    }
}

// Returns true when a report was created.
bool file_pass(int count, const char** words, sym_tree& tree)
{
    bool first = true;
    pool_reset();
    for (int j = 0; j < count; ++j) {
        if (!words[j]) continue;
        open_first(words[j]);
        while (next_file()) {
            if (first) {
                open_output(settings.out_name);
                first = false;
            }
            page_no = 0;
            line_no = 0;
            if (!settings.opt_concat) {
                // Nothing of the last file's table is read again.
                tree_clear(tree);
                pool_reset();
                last_name[0] = '\0';
            }
            if (settings.opt_listing) new_page();
            read_file(tree);
            set_xref_heading();
            if (!settings.opt_concat) {
                new_page();
                print_tree(tree);
            }
        }
    }
    if (settings.opt_concat && !first) {
        new_page();
        print_tree(tree);
    }
    return !first;
}

} // namespace

int vok_main(int argc, char** argv)
{
    platform_init();
    std::set_new_handler(outofmemory);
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

    static sym_tree tree;
    bool reported = file_pass(count, words.data(), tree);
    if (reported && settings.opt_spool) spool_output();
    if (!close_files()) fatal("Cannot write output reference file %s\n", out_path.c_str());
    platform_exit(skipped_files ? 1 : 0);
}
