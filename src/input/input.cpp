// Input files: the search a word starts (8.3 patterns, or with -m shell
// patterns and ** trees), the matches it yields with their names and tags,
// the files passed over, and the reading of a line.
#include "input/input.h"

#include "run/base/settings.h"

#include <cstring>

namespace {

struct file_search {
    std::string pattern;    // the input word followed by ".c"; with -m as written
    std::string first_base; // first match of the latest word, before its first "."
    find_record find;
    tree_record tree;                      // with -m
    bool again = false;                    // the next advance yields the first match again
    std::shared_ptr<text_in> first_opened; // the first match, opened: for its reader
    int skipped = 0;                       // later matches that could not be opened or read
    std::string why_path; // when nothing the word matched could be read: what failed,
    int why = 0;          // and why
};

file_search search;

std::string_view before_dot(std::string_view name) { return name.substr(0, name.find('.')); }

// With -m the tag keeps the extension: "count.c" and "count.h" differ.
void set_tag(char* tag, std::string_view name)
{
    std::string_view base = (settings.opt_modern ? name : before_dot(name)).substr(0, 8);
    std::memset(tag, ' ', 8);
    std::memcpy(tag, base.data(), base.size());
    tag[8] = '\0';
}

// Passing over a file in silence would make a report look complete.
void skip_file(const char* what, const std::string& path, int error)
{
    say_why(path, error);
    console_err(std::string(what) + path + "\n");
    ++search.skipped;
}

bool no_file(const std::string& path, int error)
{
    search.why_path = path;
    search.why = error;
    return false;
}

// With -m, a last part without "." means C sources and headers.
bool c_or_h_name(const std::string& last, const char* name)
{
    if (last.find('.') != std::string::npos) return shell_match(last.c_str(), name);
    std::size_t n = std::strlen(name);
    if (n < 2 || name[n - 2] != '.' || (name[n - 1] != 'c' && name[n - 1] != 'h')) return false;
    return shell_match(last.c_str(), std::string(name, n - 2).c_str());
}

// A word naming a directory stands for the whole tree below it.
std::string tree_pattern(const std::string& word)
{
    if (word.empty() || !is_directory(word)) return word;
    return word + (word.back() == '/' ? "**" : "/**");
}

// The first file the pattern matches must be readable, as without -m;
// directories that could not be searched are told of in their turn.
bool open_first_modern(const char* word)
{
    search.pattern = word;
    bool found = tree_first(search.tree, tree_pattern(search.pattern), c_or_h_name);
    const tree_match* failed_dir = nullptr;
    for (; found && tree_current(search.tree).dir_failed; found = tree_next(search.tree))
        if (!failed_dir) failed_dir = &tree_current(search.tree);
    if (!found && failed_dir) return no_file(failed_dir->path, failed_dir->error);
    if (!found) return no_file(search.pattern, unmatched_reason(search.pattern));
    const tree_match& m = tree_current(search.tree);
    text_in proof;
    bool ok = text_open_read(proof, m.path);
    text_close(proof);
    if (!ok) return no_file(m.path, proof.error);
    search.first_base = std::string(before_dot(std::string_view(m.path).substr(m.name_at)));
    search.tree.next = 0; // next_file starts from the first match again
    return true;
}

// A directory that could not be searched passes as a file that cannot be
// opened: a directory never opens as a text file.
bool next_file_modern(file_match& fm)
{
    if (!tree_next(search.tree)) return false;
    const tree_match& m = tree_current(search.tree);
    fm.path = m.path;
    fm.name = m.path;
    fm.error = m.dir_failed ? m.error : 0;
    set_tag(fm.tag, std::string_view(m.path).substr(m.name_at));
    return true;
}

} // namespace

void input_reset() { search = file_search(); }

bool open_first(const char* word)
{
    if (settings.opt_modern) return open_first_modern(word);
    concat_str(search.pattern, {word, ".c"});
    if (!find_first(search.find, search.pattern))
        return no_file(search.pattern, unmatched_reason(search.pattern));
    const std::string path = search.find.dir + search.find.found_name;
    std::shared_ptr<text_in> proof(new text_in, [](text_in* in) {
        text_close(*in);
        delete in;
    });
    bool ok = text_open_read(*proof, path, search.find.opened.get(), search.find.found_name);
    // Kept for its reader while its directory is: a descriptor no more,
    // for as few directories as are kept open.
    if (!ok || !search.find.opened) text_close(*proof);
    if (!ok) return no_file(path, proof->error);
    if (search.find.opened) search.first_opened = std::move(proof);
    search.first_base = std::string(before_dot(search.find.found_name));
    search.again = true;
    return true;
}

bool next_file(file_match& m)
{
    if (settings.opt_modern) return next_file_modern(m);
    // The word's first match is yielded again from the list open_first
    // made: its directory is not read twice.
    if (search.again) search.find.next = 0;
    search.again = false;
    m.opened = search.find.next == 0 ? std::move(search.first_opened) : nullptr;
    search.first_opened = nullptr;
    if (!find_next(search.find)) return false;
    m.name = search.find.found_name;
    m.path = search.find.dir + m.name;
    m.dir = search.find.opened;
    set_tag(m.tag, m.name);
    return true;
}

void no_match()
{
    say_why(search.why_path, search.why);
    fatal("Cannot open %s\n", search.pattern.c_str());
}

std::string report_name(const char* out_name)
{
    std::string name;
    return concat_str(name, {out_name ? out_name : search.first_base.c_str(), ".ref"});
}

void file_opened(const file_match& m)
{
    if (settings.opt_verbose)
        console_out("Processing " + (settings.opt_modern ? m.path : std::string(m.tag)) + " ...\n");
}

void file_not_opened(const std::string& path, int error) { skip_file("Cannot open ", path, error); }

void file_not_read(const std::string& path, int error) { skip_file("Cannot read ", path, error); }

void file_is_report(const std::string& path)
{
    console_err("vok: " + path + ": the report itself, not read\n");
}

int skipped_files() { return search.skipped; }

bool read_line(text_in& in, text_line& line)
{
    if (!text_read_line(in, line)) return false;
    cut_at_nul(line);
    return true;
}

void cut_at_nul(text_line& line)
{
    if (line.nul == line.size) return;
    // A NUL ends the line's text; the line keeps its line end.
    const bool lf = line.text[line.size - 1] == '\n';
    line.size = line.nul;
    if (lf) line.text[line.size++] = '\n';
    line.text[line.size] = '\0';
    line.nul = line.size;
}
