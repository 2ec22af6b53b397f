// The report writer: date and time text, headings, pages, listing lines and
// cross-reference lines, and the report file.  Report text is written
// through a page_writer, a record whoever writes a stretch of the report
// owns (the reading of one file, a part of a parallel print, the file
// pass) and passes to every call here; only these functions change its
// fields.  The report file, the run's date and time are report's own: only
// the main thread opens, writes and closes the file (and sets what a stop
// signal says of it), and the date and time are set once before any file is
// read.
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>
#include <vector>

struct sym_walk;

constexpr int PAGE_BODY_LINES = 57;

struct page_writer {
    std::string heading; // the current page heading, without its page number
    int page_no = 0;
    int page_lines = 0;      // body lines on the current page
    char last_name[34] = {}; // token field of the entry printed last
    // Where the text goes: to the report file when null, else collected
    // here to be written later in its place.
    std::string* sink = nullptr;
    std::string line; // the cross-reference line being built
};

extern std::string run_date;
extern std::string run_time;

void date_str(const sys_clock& clk);
void time_str(const sys_clock& clk);
void set_listing_heading(page_writer& w, std::string_view name);
// The heading of a cross reference: of the file tagged `tag`, or, in
// combined mode, of all files.
void set_xref_heading(page_writer& w, const char* tag);
void new_page(page_writer& w);
// Lists source line `line_no`: its number, a tab and its text.
void list_line(page_writer& w, int line_no, std::string_view line);
// Puts w.line, a cross-reference line, in the report with a line end.
void put_line(page_writer& w);
// The same for a line as it goes to the file: its line end CR LF, and any
// line feed in it written so.
void put_line_raw(page_writer& w, std::string_view bytes);

// Starts a run without a report: a stop signal leaves nothing behind.
void report_reset();
// The report's name, known before it is created (the first file is read
// first), so that no match is taken for an input that is the report.
void report_named(const std::string& path);
// Creates the report file `path`; a failure is fatal.  It replaces a file
// of that name only when it is closed.
void report_open(const std::string& path);
// Closes the report file, if open, and puts it in place; fatal when it lost
// bytes.
void report_close();
const std::string& report_path();
// Whether the file at `path`, opened as `id`, is the report being written
// or the one it replaces.
bool report_is(const std::string& path, const file_id& id);

// Every byte of the report goes through here: to the report file, or to
// the writer's sink.  A write error is fatal.
void report_write(page_writer& w, std::string_view s);
// Writes what was collected in a sink.
void report_write_sunk(std::string_view bytes);
// The report is to grow by about `more` bytes after what it was given so
// far: room for them is taken ahead, while there is other work to do.
void report_reserve(std::uint64_t more);

// Right-aligns `value` in `width` columns at `out` (wider numbers take more
// columns); returns the end.
char* format_num(char* out, int value, int width);

// The cross reference of a table: one entry per key, in the walk's order.
void print_tree(page_writer& w, const sym_walk& walk);
// About the most bytes the combined cross reference of keys with `entries`
// entries and `refs` line numbers in all takes (no more than that when no
// number has more than four digits): one line per entry and one more per
// line's worth of numbers, and the page headings among them.
std::uint64_t xref_bytes_bound(std::uint64_t entries, std::uint64_t refs);

// With -m, after the combined cross reference: which file each tag stands
// for, one line per file read, in the order read.
struct listed_file {
    char tag[9];
    std::string path;
};
void print_file_list(page_writer& w, const std::vector<listed_file>& files);
