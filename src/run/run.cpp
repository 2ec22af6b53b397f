// The driver's start and end: the usage text, the option pass, and
// vok_main, which runs the file pass and spools the report.
#include "run/run.h"

#include "input/input.h"
#include "platform/platform.h"
#include "report/report.h"
#include "run/base/parallel.h"
#include "run/base/settings.h"
#include "run/file_pass.h"
#include "spool/spool.h"
#include "symtab/symtab.h"

#include <new>
#include <vector>

void usage()
{
    static const char* const rows[] = {
        "Usage: vok [-options] [-o outfile] infile[s]\n\n",
        "       -s  Spool output file to PRINT queue\n",
        "       -n  Narrow (80 column) output else wide (132)\n",
        "       -i  Expanded Symbols (31), else 8 chars.\n",
        "       -p  Print C source (with linenumbers) as well.\n",
        "       -c  Concatanate input files(s)\n",
        "       -m  Modern C: // comments, C23 keywords, .h files, ** trees\n",
        "       -w  Web site of the cross reference into \"dir\"\n",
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
            // The word after -o names the report, after -w the site.
            if (c == 'o' || c == 'w') {
                words[j++] = nullptr;
                if (j >= count) usage();
                (c == 'o' ? settings.out_name : settings.site_dir) = words[j];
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
    derive_widths(settings);
}

namespace {

void no_memory() { out_of_memory(); }

} // namespace

int vok_main(int argc, char** argv)
{
    platform_init();
    report_reset();
    std::set_new_handler(no_memory);
    console_err("C program Cross Referencer from PELMAR\n");
    sys_clock clk = get_clock();
    date_str(clk);
    time_str(clk);

    std::vector<const char*> words(argv + 1, argv + argc);
    int count = int(words.size());
    option_pass(count, words.data());
    bool any_word = false;
    for (const char* w : words) any_word = any_word || w;
    if (!any_word) usage();

    // Given back by the exit, which frees it all at once, but for the
    // walk's largest arrays (below).
    run_tables tables;
    site_writer site;
    if (settings.site_dir) site_open(site, settings.site_dir);
    bool reported = run_file_pass(tables, settings.site_dir ? &site : nullptr, count, words.data());
    // The walk's largest arrays are given back on a thread of their own
    // while the report is closed, which gives back the report it replaces:
    // the exit has less to give back after.
    task_group freeing;
    if (worker_count() > 0)
        start_tasks(freeing, 1, [&](std::size_t) { walk_release(tables.walk); });
    report_close();
    wait_tasks(freeing);
    if (reported && settings.opt_spool) spool_output(report_path());
    platform_exit(skipped_files() ? 1 : 0);
}
