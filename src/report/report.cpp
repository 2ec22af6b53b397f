#include "report/report.h"

#include "run/settings.h"

#include <cstdio>

std::string run_date;
std::string run_time;
thread_local std::string heading;
thread_local int page_no = 0;
thread_local int page_lines = 0;

namespace {

// The report file; only the main thread writes to it.
struct report_file {
    text_out out;
    std::string path;
};

report_file report;

[[noreturn]] void write_failed()
{
    fatal("Cannot write output reference file %s\n", report.path.c_str());
}

const char* const day_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

void date_str(const sys_clock& clk)
{
    char buf[64];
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

void set_listing_heading(std::string_view name)
{
    concat_str(heading,
               {"\fVOK Source Listing of: ", name, "\t", run_date, " ", run_time, "\tPage "});
}

void set_xref_heading(const char* tag)
{
    std::string middle;
    if (settings.opt_concat)
        middle = "listing: ";
    else
        concat_str(middle, {"list of: ", tag, " "});
    concat_str(heading, {"\fCross Reference ", middle, "\t", run_date, " ", run_time, "\tPage "});
}

void report_open(const std::string& path)
{
    report.path = path;
    if (!text_create(report.out, report.path))
        fatal("Cannot open output reference file %s\n", report.path.c_str());
}

void report_close()
{
    if (!text_close(report.out)) write_failed();
}

const std::string& report_path() { return report.path; }

thread_local std::string* report_sink = nullptr;

void report_write(std::string_view s)
{
    if (report_sink) {
        text_encode(*report_sink, s);
        return;
    }
    if (!text_write(report.out, s)) write_failed();
}

void report_write_sunk(std::string_view bytes)
{
    if (!text_write_raw(report.out, bytes)) write_failed();
}

char* format_num(char* out, int value, int width)
{
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do digits[n++] = char('0' + v % 10);
    while ((v /= 10) != 0);
    if (value < 0) digits[n++] = '-';
    for (int i = n; i < width; ++i) *out++ = ' ';
    while (n > 0) *out++ = digits[--n];
    return out;
}

void new_page()
{
    ++page_no;
    page_lines = 0;
    char num[16];
    char* e = format_num(num, page_no, 0);
    report_write(heading);
    report_write(std::string_view(num, std::size_t(e - num)));
    report_write("\n\n");
}

void list_line(int line_no, std::string_view line)
{
    if (++page_lines > PAGE_BODY_LINES) new_page();
    char num[24];
    char* e = format_num(num, line_no, 4);
    *e++ = ':';
    *e++ = '\t';
    report_write(std::string_view(num, std::size_t(e - num)));
    report_write(line);
}

void put_line(std::string& line)
{
    if (++page_lines > PAGE_BODY_LINES) new_page();
    line.push_back('\n');
    report_write(line);
}
