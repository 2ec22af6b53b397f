#include "input/input.h"

#include "run/settings.h"

#include <cstring>

namespace {

struct file_search {
    std::string pattern;    // the input word followed by ".c"
    std::string first_base; // first match of the latest word, before its first "."
    find_record find;
    bool again = false; // the next advance is a find-first
    int skipped = 0;    // later matches that could not be opened or read
};

file_search search;

std::string_view before_dot(std::string_view name) { return name.substr(0, name.find('.')); }

void set_tag(char* tag, std::string_view name)
{
    std::string_view base = before_dot(name).substr(0, 8);
    std::memset(tag, ' ', 8);
    std::memcpy(tag, base.data(), base.size());
    tag[8] = '\0';
}

// Passing over a file in silence would make a report look complete.
void skip_file(const char* why, const std::string& path)
{
    console_err(std::string(why) + path + "\n");
    ++search.skipped;
}

} // namespace

void input_reset() { search = file_search(); }

bool open_first(const char* word)
{
    concat_str(search.pattern, {word, ".c"});
    text_in proof;
    bool ok = find_first(search.find, search.pattern) &&
              text_open_read(proof, search.find.dir + search.find.found_name);
    text_close(proof);
    if (!ok) return false;
    search.first_base = std::string(before_dot(search.find.found_name));
    search.again = true;
    return true;
}

bool next_file(file_match& m)
{
    bool found = search.again ? find_first(search.find, search.pattern) : find_next(search.find);
    search.again = false;
    if (!found) return false;
    m.name = search.find.found_name;
    m.path = search.find.dir + m.name;
    set_tag(m.tag, m.name);
    return true;
}

void no_match() { fatal("Cannot open %s\n", search.pattern.c_str()); }

std::string report_name(const char* out_name)
{
    std::string name;
    return concat_str(name, {out_name ? out_name : search.first_base.c_str(), ".ref"});
}

void file_opened(const char* tag)
{
    if (settings.opt_verbose) console_out(std::string("Processing ") + tag + " ...\n");
}

void file_not_opened(const std::string& path) { skip_file("Cannot open ", path); }

void file_not_read(const std::string& path) { skip_file("Cannot read ", path); }

int skipped_files() { return search.skipped; }

bool read_line(text_in& in, std::string& line)
{
    std::string_view text;
    if (!text_read_line(in, text)) return false;
    // A NUL ends the line's text; the line keeps its line end.
    const void* nul = std::memchr(text.data(), '\0', text.size());
    if (!nul) {
        line.assign(text);
        return true;
    }
    line.assign(text.data(), std::size_t(static_cast<const char*>(nul) - text.data()));
    if (text.back() == '\n') line.push_back('\n');
    return true;
}
