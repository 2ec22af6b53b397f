// The report file and its pages: the run's date and time text, headings,
// page breaking, listing lines, and every byte written to the report.
#include "report/report.h"

#include "run/base/settings.h"

#include <cstdio>

// Headings copy this text and run_time when they are built, so date_str() and time_str() must run
// first; a later change does not reach a heading already made.
std::string run_date;
std::string run_time;

namespace {

// The report file; only the main thread writes to it.
struct report_file {
    text_out out;
    std::string path;
    file_id replaced; // the regular file that bore its name before the run
};

report_file report;

// The reason is told before fatal(), which does not come back, so callers need no path for a
// failed write.
[[noreturn]] void write_failed()
{
    say_why(report.path, report.out.error);
    fatal("Cannot write output reference file %s\n", report.path.c_str());
}

// What a stop signal says: "vok: stopped by SIGINT", and what became of
// the report.
void stop_says(const std::string& writing, const std::string& written)
{
    set_stop_text({"vok: stopped by ", "\n", writing, written});
}

const char* const day_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

void date_str(const sys_clock& clk)
{
    char buf[64];
    // The remainders keep both indexes inside their tables: month 1 gives 12 % 12 = 0, "Jan", and
    // month 12 gives 23 % 12 = 11, "Dec".
    std::snprintf(buf, sizeof buf, "%s, %2d %s %04d", day_names[clk.weekday % 7], clk.day,
                  month_names[(clk.month + 11) % 12], clk.year);
    run_date = buf;
}

void time_str(const sys_clock& clk)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", clk.hour, clk.minute, clk.second);
    run_time = buf;
}

void set_listing_heading(page_writer& w, std::string_view name)
{
    // The heading opens with a form feed and stops after "Page ", since new_page() writes the
    // number straight behind it.
    concat_str(w.heading,
               {"\fVOK Source Listing of: ", name, "\t", run_date, " ", run_time, "\tPage "});
}

void set_xref_heading(page_writer& w, const char* tag)
{
    std::string middle;
    if (settings.opt_concat)
        middle = "listing: ";
    else
        concat_str(middle, {"list of: ", tag, " "});
    concat_str(w.heading, {"\fCross Reference ", middle, "\t", run_date, " ", run_time, "\tPage "});
}

void report_reset()
{
    report.path.clear();
    report.replaced = {};
    stop_says("\n", "\n");
}

void report_named(const std::string& path)
{
    report.path = path;
    // The identity has to be taken while the name still belongs to the older file; once the report
    // is put in place, the name leads to the new one.
    report.replaced = regular_file_at(path);
}

void report_open(const std::string& path)
{
    report_named(path);
    // Both texts are set before the file is created, so a signal that comes during creation
    // already finds them.
    stop_says(": " + path + " left as it was\n", ": " + path + " is complete\n");
    if (!text_create(report.out, report.path)) {
        say_why(report.path, report.out.error);
        fatal("Cannot open output reference file %s\n", report.path.c_str());
    }
}

void report_close()
{
    if (!text_close(report.out)) write_failed();
}

bool report_is(const std::string& path, const file_id& id)
{
    if (report.path.empty()) return false;
    if (path == report.path || path == report.out.temp) return true;
    // Comparing identities catches the same file reached under another name, such as a link. An
    // unknown identity matches nothing, and the report's own counts only while it is open.
    return id.known && (id == report.replaced || (report.out.fd >= 0 && id == report.out.id));
}

const std::string& report_path() { return report.path; }

void report_write(page_writer& w, std::string_view s)
{
    // Text is encoded as it enters the sink, which is why report_write_sunk() later writes those
    // bytes raw.
    if (w.sink) {
        text_encode(*w.sink, s);
        return;
    }
    if (!text_write(report.out, s)) write_failed();
}

void report_write_sunk(std::string_view bytes)
{
    if (!text_write_raw(report.out, bytes)) write_failed();
}

void report_reserve(std::uint64_t more) { text_reserve(report.out, more); }

char* format_num(char* out, int value, int width)
{
    char digits[16];
    int n = 0;
    // Negating as unsigned gives the lowest int its magnitude, 2147483648, without signed
    // overflow.
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    // Digits come out lowest first and are copied backwards; the loop runs at least once, so 0
    // prints as "0". With -42 and width 5, digits holds "24-" and the result is two spaces and
    // "-42".
    do digits[n++] = char('0' + v % 10);
    while ((v /= 10) != 0);
    if (value < 0) digits[n++] = '-';
    for (int i = n; i < width; ++i) *out++ = ' ';
    while (n > 0) *out++ = digits[--n];
    return out;
}

void new_page(page_writer& w)
{
    ++w.page_no;
    w.page_lines = 0;
    char num[16];
    char* e = format_num(num, w.page_no, 0);
    report_write(w, w.heading);
    report_write(w, std::string_view(num, std::size_t(e - num)));
    report_write(w, "\n\n");
}

void list_line(page_writer& w, int line_no, std::string_view line)
{
    // The break comes before the line is written, so the new heading stands ahead of it.
    if (++w.page_lines > PAGE_BODY_LINES) new_page(w);
    char num[24];
    char* e = format_num(num, line_no, 4);
    *e++ = ':';
    *e++ = '\t';
    report_write(w, std::string_view(num, std::size_t(e - num)));
    report_write(w, line);
}

void put_line(page_writer& w)
{
    if (++w.page_lines > PAGE_BODY_LINES) new_page(w);
    // The text and its line feed stay in w.line, so the next line must be built afresh.
    w.line.push_back('\n');
    report_write(w, w.line);
}

void put_line_raw(page_writer& w, std::string_view bytes)
{
    if (++w.page_lines > PAGE_BODY_LINES) new_page(w);
    // The bytes are already in file form; report_write() would encode them a second time.
    if (w.sink)
        w.sink->append(bytes);
    else
        report_write_sunk(bytes);
}

void print_file_list(page_writer& w, const std::vector<listed_file>& files)
{
    concat_str(w.heading, {"\fCross Reference files:\t", run_date, " ", run_time, "\tPage "});
    // The first page is started by hand, after its heading is set; page numbers go on from the
    // writer's last one.
    new_page(w);
    for (const listed_file& f : files) {
        concat_str(w.line, {f.tag, ": ", f.path});
        put_line(w);
    }
}
