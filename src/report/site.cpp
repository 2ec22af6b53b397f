// The web site's directory and its fixed pages: making the directory, the
// file index, the shared style sheet and script, the progress line, and
// the removal of an older site's pages that this run did not write.
#include "report/site.h"
#include "report/site_html.h"

#include "input/input.h"
#include "platform/platform.h"
#include "run/base/settings.h"

#include <algorithm>
#include <cstring>

namespace {

// Files one file index page lists, when one page would be too long.
constexpr std::size_t INDEX_FILES = 1000;

// A failure ends the run through site_failed(), so callers go on only after a complete write.
void write_or_fail(const std::string& path, std::string_view bytes)
{
    site_error err;
    if (!write_whole_file(path, bytes, err.why)) {
        err.path = path;
        site_failed(err);
    }
}

std::string_view dir_of(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    // The slash is kept: "src/a.c" gives "src/" and "a.c" gives an empty view. list_files() relies
    // on this when it cuts d.size() characters to leave the bare name. The view points into the
    // caller's path.
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

void file_link(std::string& out, const site_file& f, std::string_view shown)
{
    // The link is "s", the listing number and ".html", the same form that stale() takes apart.
    out += "<li><a href=s";
    append_num(out, f.listing);
    out += ".html>";
    html_text(out, shown);
    out += "</a>\n";
}

// Files [begin, end) of the run, under a heading per directory when the run
// has many, else as a plain list of paths.
void list_files(std::string& out, const std::vector<site_file>& files, std::size_t begin,
                std::size_t end, bool by_dir)
{
    if (!by_dir) {
        out += "<ul>\n";
        for (std::size_t i = begin; i < end; ++i) file_link(out, files[i], files[i].path);
        out += "</ul>\n";
        return;
    }
    std::string_view dir;
    for (std::size_t i = begin; i < end; ++i) {
        std::string_view d = dir_of(files[i].path);
        // A heading is written whenever the directory differs from the previous file's, so files
        // of one directory that are not neighbours get several headings. The test for the first
        // file is needed because dir starts empty: a file without a directory would otherwise
        // match it and get no opening list tag.
        if (i == begin || d != dir) {
            if (i > begin) out += "</ul>\n";
            out += "<h2>";
            html_text(out, d.empty() ? std::string_view("./") : d);
            out += "</h2><ul>\n";
            dir = d;
        }
        file_link(out, files[i], files[i].path.substr(d.size()));
    }
    if (end > begin) out += "</ul>\n";
}

// The name is added straight to s.dir, which site_open() has ended with a slash; kind 'f', number
// 3 and ".html" give "f3.html" in that directory.
std::string numbered(const site_writer& s, char kind, std::uint64_t n, const char* ext)
{
    std::string path = s.dir;
    path += kind;
    append_num(path, n);
    path += ext;
    return path;
}

void write_file_index(site_writer& s)
{
    const std::vector<site_file>& files = s.files;
    const bool by_dir = files.size() > 20;
    std::string top;
    page_start(top, "Files", "dir");
    top += "<main><h1>Files</h1>\n<p><a href=\"names.html\">Names</a></p>\n";
    if (files.size() <= INDEX_FILES) {
        list_files(top, files, 0, files.size(), by_dir);
    } else {
        top += "<ul>\n";
        std::string out;
        // With 2500 files, k0 takes 0, 1000 and 2000, giving f1 to f3, the last with 500 files.
        // The top page then holds one link per part, showing the first and last path in it.
        for (std::size_t k0 = 0; k0 < files.size(); k0 += INDEX_FILES) {
            const std::size_t k1 = std::min(files.size(), k0 + INDEX_FILES);
            const std::uint64_t f = k0 / INDEX_FILES + 1;
            out.clear();
            page_start(out, "Files", "dir");
            out += "<main><h1><a href=\"index.html\">Files</a></h1>\n";
            list_files(out, files, k0, k1, true);
            out += "</main>";
            page_end(out);
            write_or_fail(numbered(s, 'f', f, ".html"), out);
            top += "<li><a href=f";
            append_num(top, f);
            top += ".html>";
            html_text(top, files[k0].path);
            top += "</a> \xE2\x80\x93 ";
            html_text(top, files[k1 - 1].path);
            top += '\n';
        }
        top += "</ul>\n";
        // Rounded up, so 2500 files count as 3 pages. stale() compares against this number, so it
        // must be set before old pages are removed.
        s.file_pages = std::uint32_t((files.size() + INDEX_FILES - 1) / INDEX_FILES);
    }
    top += "</main>";
    page_end(top);
    write_or_fail(s.dir + "index.html", top);
}

// Whether `name` is "<kind><N><ext>" for a number N from 1; sets it.
bool numbered_name(const std::string& name, char kind, const char* ext, std::uint64_t& n)
{
    const std::size_t e = std::strlen(ext);
    // The shortest name accepted is the kind letter, one digit and the ending; this also keeps the
    // subtraction from wrapping.
    if (name.size() < 2 + e || name[0] != kind || name.compare(name.size() - e, e, ext) != 0)
        return false;
    n = 0;
    for (std::size_t i = 1; i < name.size() - e; ++i) {
        char c = name[i];
        // A leading zero is refused, so 0 itself and names such as "s07.html" do not count as
        // numbered pages. The bound is tested before the multiplication, which keeps n far below
        // overflow however many digits the name has.
        if (c < '0' || c > '9' || (i == 1 && c == '0') || n > (std::uint64_t(1) << 40))
            return false;
        n = n * 10 + std::uint64_t(c - '0');
    }
    return true;
}

// Whether `name` is a page of the site's naming scheme that this run did
// not write.
bool stale(const site_writer& s, const std::string& name)
{
    std::uint64_t n;
    // Listing numbers may have gaps, so each is looked up in the marks made by site_file_read();
    // the size test must come first. The other kinds are numbered without gaps, and comparing with
    // their count is enough.
    if (numbered_name(name, 's', ".html", n))
        return n >= s.listings.size() || !s.listings[std::size_t(n)];
    const std::uint64_t groups = (s.entry_pages + SITE_GROUP_PAGES - 1) / SITE_GROUP_PAGES;
    return (numbered_name(name, 'x', ".html", n) && n > s.entry_pages) ||
           (numbered_name(name, 'n', ".js", n) && n > groups) ||
           (numbered_name(name, 'f', ".html", n) && n > s.file_pages) ||
           (numbered_name(name, 'm', ".html", n) && n > s.name_pages);
}

void remove_stale(const site_writer& s)
{
    // The names are all gathered before the first removal, so the directory is not changed while
    // it is being read.
    std::vector<std::string> names;
    site_error err;
    if (!directory_names(s.dir, names, err.why)) {
        err.path = s.dir;
        site_failed(err);
    }
    for (const std::string& name : names) {
        // A name outside the numbered scheme, such as "index.html" or a user's own file
        // "notes.txt", is left alone.
        if (!stale(s, name)) continue;
        err.path = s.dir + name;
        if (!remove_file(err.path, err.why)) site_failed(err);
    }
}

void clear_progress(site_writer& s)
{
    if (!s.progress_shown) return;
    // The carriage return goes back to the line's start and the escape sequence erases to its end.
    // The test above keeps these bytes out of the error output when no progress line was shown.
    console_err("\r\033[K");
    s.progress_shown = false;
}

} // namespace

void site_open(site_writer& s, const std::string& dir)
{
    // An empty name means the current directory. Page names are appended to s.dir directly, so
    // "out" has to become "out/".
    s.dir = dir.empty() ? "./" : dir;
    if (s.dir.back() != '/') s.dir += '/';
    site_error err;
    if (!make_directory(dir.empty() ? "." : dir, err.why)) {
        err.path = dir;
        fatal("Cannot make web site directory %s: %s", err.path.c_str(), err.why.c_str());
    }
    s.progress = error_is_terminal();
}

void site_failed(const site_error& err)
{
    fatal("Cannot write web site file %s: %s", err.path.c_str(), err.why.c_str());
}

void site_file_read(site_writer& s, const file_match& m, std::uint32_t listing, int lines)
{
    s.files.push_back({m.name, m.path, listing, lines});
    // The marks are indexed by listing number, and growing fills gaps with 0: if listing 5 comes
    // first, the size becomes 6 and 0 to 4 stay unmarked, so stale() takes their pages for old
    // ones.
    if (s.listings.size() <= listing) s.listings.resize(listing + 1);
    s.listings[listing] = 1;
    site_progress(s);
}

void site_progress(site_writer& s, bool now)
{
    if (!s.progress) return;
    auto t = std::chrono::steady_clock::now();
    // The line is redrawn at most once in 200 ms, unless the caller asks for it now; frequent
    // calls therefore cost little more than a clock reading.
    if (!now && t - s.progress_at < std::chrono::milliseconds(200)) return;
    s.progress_at = t;
    std::string line = "\rWeb site: ";
    append_num(line, s.files.size());
    line += " of ";
    // The larger number is taken so that the line never shows more files read than there are in
    // all.
    append_num(line, std::max(s.files_matched, s.files.size()));
    line += " files, ";
    append_num(line, s.names_written.load());
    line += " of ";
    append_num(line, s.names_total);
    // Erasing to the line's end removes what a longer earlier line left behind.
    line += " entries\033[K";
    console_err(line);
    s.progress_shown = true;
}

void site_finish(site_writer& s)
{
    // The index comes first because it sets the page count that remove_stale() needs; the counts
    // of entry and name pages must be final by now too. Old pages go only after the writes here
    // have succeeded, as a failed one ends the run. The last progress line is forced out past the
    // time limit, then wiped.
    write_file_index(s);
    write_or_fail(s.dir + "vok.css", SITE_CSS);
    write_or_fail(s.dir + "vok.js", SITE_JS);
    remove_stale(s);
    site_progress(s, true);
    clear_progress(s);
}
