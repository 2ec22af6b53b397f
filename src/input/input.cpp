#include "input/input.h"

#include "report/report.h"
#include "run/run.h"
#include "run/settings.h"

#include <cstring>

std::string in_pattern;
std::string first_base;
std::string out_path;
thread_local char file_tag[9] = "        ";
text_out out_stream;
int skipped_files = 0;
std::string found_name;
std::string in_path;

namespace {

find_record find_rec;
bool find_again; // the next advance is a find-first

std::string_view before_dot(std::string_view name) { return name.substr(0, name.find('.')); }

void set_file_tag(std::string_view name)
{
    std::string_view base = before_dot(name).substr(0, 8);
    std::memset(file_tag, ' ', 8);
    std::memcpy(file_tag, base.data(), base.size());
    file_tag[8] = '\0';
}

} // namespace

bool open_first(const char* word)
{
    concat_str(in_pattern, {word, ".c"});
    text_in proof;
    bool ok = find_first(find_rec, in_pattern) &&
              text_open_read(proof, find_rec.dir + find_rec.found_name);
    text_close(proof);
    if (!ok) return false;
    first_base = std::string(before_dot(find_rec.found_name));
    find_again = true;
    return true;
}

bool next_file()
{
    bool found = find_again ? find_first(find_rec, in_pattern) : find_next(find_rec);
    find_again = false;
    if (!found) return false;
    found_name = find_rec.found_name;
    in_path = find_rec.dir + found_name;
    set_file_tag(found_name);
    set_listing_heading(found_name);
    return true;
}

void file_opened(const char* tag)
{
    if (settings.opt_verbose) console_out(std::string("Processing ") + tag + " ...\n");
}

void file_not_opened(const std::string& path)
{
    // Passing over a file in silence would make a report look complete.
    console_err("Cannot open " + path + "\n");
    ++skipped_files;
}

void open_output(const char* name)
{
    concat_str(out_path, {name ? name : first_base.c_str(), ".ref"});
    if (!text_create(out_stream, out_path))
        fatal("Cannot open output reference file %s\n", out_path.c_str());
}

bool read_line(text_in& in)
{
    std::string_view line;
    if (!text_read_line(in, line)) return false;
    // A NUL ends the line's text; the line keeps its line end.
    const void* nul = std::memchr(line.data(), '\0', line.size());
    if (!nul) {
        line_buf.assign(line);
        return true;
    }
    line_buf.assign(line.data(), std::size_t(static_cast<const char*>(nul) - line.data()));
    if (line.back() == '\n') line_buf.push_back('\n');
    return true;
}

bool close_files() { return text_close(out_stream); }
