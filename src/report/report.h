// The report writer: date and time text, headings, pages, listing lines and
// cross-reference lines.
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>

struct sym_tree;

constexpr int PAGE_BODY_LINES = 57;

extern std::string run_date;
extern std::string run_time;
extern thread_local std::string heading; // the current page heading, without its page number
extern thread_local int page_no;
extern thread_local int page_lines;
extern thread_local char last_name[34]; // token field of the entry printed last

void date_str(const sys_clock& clk);
void time_str(const sys_clock& clk);
void set_listing_heading(std::string_view name);
// The heading of a cross reference: of the file tagged `tag`, or, in
// combined mode, of all files.
void set_xref_heading(const char* tag);
void new_page();
// Lists source line `line_no`: its number, a tab and its text.
void list_line(int line_no, std::string_view line);
// Puts `line`, a cross-reference line, in the report with a line end.
void put_line(std::string& line);

// Creates the report file `path`; a failure is fatal.
void report_open(const std::string& path);
// Closes the report file, if open; fatal when it lost bytes.
void report_close();
const std::string& report_path();

// Every byte of the report goes through here: to the report file, or, when
// a sink is set, to the sink, to be written later in its place.  A write
// error is fatal.
extern thread_local std::string* report_sink;
void report_write(std::string_view s);
// Writes what was collected in a sink.
void report_write_sunk(std::string_view bytes);

// Right-aligns `value` in `width` columns at `out` (wider numbers take more
// columns); returns the end.
char* format_num(char* out, int value, int width);

void print_tree(sym_tree& tree);
