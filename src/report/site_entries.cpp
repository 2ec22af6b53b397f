// The entry pages of the web site: one entry per name, in the report's
// order, each its heading and one row per file with the line numbers; in
// pages of about PAGE_BYTES, a name too big for one page on a run of pages
// of its own.  Pages are cut first, from the sizes alone, and then written
// on several threads; then the name index the search loads.
#include "report/site.h"
#include "report/site_html.h"

#include "platform/platform.h"
#include "run/base/parallel.h"
#include "run/base/settings.h"
#include "symtab/walk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// One row of an entry: a name's line numbers in one file.
struct site_place {
    const char* key;  // sort key, then token: 2 * token_width characters
    const int* lines; // `count` line numbers, in order
    std::uint32_t count;
    std::uint32_t file;    // in site_writer::files
    std::uint32_t numbers; // bytes its numbers take: digits and a blank each, marks
    std::uint32_t shown;   // characters of its name as shown
    bool defines;          // a number of it is marked as a definition
};

// A definition's number is shown in <b></b>.
constexpr std::uint32_t MARK_BYTES = 7;

constexpr std::size_t PAGE_BYTES = 64 * 1024;
// Entry pages one name index page lists.
constexpr std::uint32_t INDEX_PAGES = 1000;

std::size_t width() { return std::size_t(settings.token_width); }

const char* token_of(const site_place& p) { return p.key + width(); }

// A combined run's places name the identifiers the run shares, one for each
// name; a separate run's, copies of each file's.
bool same_name(const site_place& a, const site_place& b)
{
    if (a.key == b.key) return true;
    return !settings.opt_concat && std::memcmp(token_of(a), token_of(b), width()) == 0;
}

std::string_view name_of(const site_place& p) { return token_shown(token_of(p), width()); }

std::size_t digits(std::uint64_t v)
{
    if (v < 10000) return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
    std::size_t n = 5;
    for (v /= 100000; v > 0; v /= 10) ++n;
    return n;
}

// For each file: the bytes of a row without its numbers (its link and
// path), and the most a number takes (the digits of its last line and a
// blank).
struct row_size {
    std::size_t fixed;
    std::size_t number;
};

// The start of each file's rows, the same in every entry: the link to its
// listing and its path.
void make_row_heads(site_writer& s)
{
    s.row_heads.clear();
    s.row_heads.reserve(s.files.size());
    for (const site_file& f : s.files) {
        std::string& h = s.row_heads.emplace_back("<p><a href=s");
        append_num(h, f.listing);
        h += ".html>";
        html_text(h, f.name);
        h += "</a>";
    }
}

std::vector<row_size> row_sizes(const site_writer& s)
{
    std::vector<row_size> sizes;
    sizes.reserve(s.files.size());
    for (std::size_t i = 0; i < s.files.size(); ++i)
        sizes.push_back(
            {s.row_heads[i].size(), digits(std::uint64_t(std::max(s.files[i].lines, 1))) + 1});
    return sizes;
}

// Bytes of an entry's heading and its closing.
std::size_t head_size(const site_place& p) { return 50 + 2 * std::size_t(p.shown); }

// Sets what the cut of the pages needs to know of a place, so that it need
// not fetch the place's lines or name: it runs on several threads, the cut
// on one.
void measure(site_place& p)
{
    std::uint32_t n = p.count;
    bool defines = false;
    for (std::uint32_t k = 0; k < p.count; ++k) {
        const int v = p.lines[k];
        n += std::uint32_t(digits(unsigned(line_of(v))));
        if (is_definition(v)) {
            n += MARK_BYTES;
            defines = true;
        }
    }
    // A row with a definition is marked: " class=d".
    p.numbers = n + (defines ? 8 : 0);
    p.defines = defines;
    p.shown = std::uint32_t(name_of(p).size());
}

// Where each entry page begins: a place, and a line within it.
struct page_start_at {
    std::uint32_t place;
    std::uint32_t line;
};

struct page_cutter {
    const std::vector<site_place>& places;
    const std::vector<row_size>& rows;
    std::vector<page_start_at> starts;
    std::size_t used = PAGE_BYTES; // on the current page: full before the first

    void open(std::uint32_t place, std::uint32_t line, std::size_t bytes)
    {
        starts.push_back({place, line});
        used = bytes;
    }

    // A name that fills more than a page: on pages of its own, cut within
    // its rows where a page is full.
    void cut_big(std::uint32_t begin, std::uint32_t end)
    {
        const std::size_t head = head_size(places[begin]);
        open(begin, 0, head);
        for (std::uint32_t i = begin; i < end; ++i) {
            const row_size& r = rows[places[i].file];
            used += r.fixed;
            // Numbers are put at their widest here: a page is full when the
            // numbers at most that wide fill it.
            for (std::uint32_t k = 0, left = places[i].count; left > 0;) {
                std::size_t room = used < PAGE_BYTES ? (PAGE_BYTES - used) / r.number : 0;
                if (room == 0) {
                    // The page is full: the row goes on on the next.
                    open(i, k, head + r.fixed);
                    room = std::max<std::size_t>(1, (PAGE_BYTES - std::min(used, PAGE_BYTES)) /
                                                        r.number);
                }
                const std::uint32_t take = std::uint32_t(std::min<std::size_t>(room, left));
                used += take * r.number;
                k += take;
                left -= take;
            }
        }
        used = PAGE_BYTES; // the next name starts a page
    }

    void add_name(std::uint32_t begin, std::uint32_t end)
    {
        std::size_t bytes = head_size(places[begin]);
        for (std::uint32_t i = begin; i < end; ++i)
            bytes += rows[places[i].file].fixed + places[i].numbers;
        if (bytes > PAGE_BYTES) {
            cut_big(begin, end);
            return;
        }
        if (used + bytes > PAGE_BYTES) open(begin, 0, 0);
        used += bytes;
    }
};

// The places [begin, end) of each name in turn: fn(begin, end).
template <typename Fn> void for_each_name(const std::vector<site_place>& places, Fn fn)
{
    std::uint32_t n = std::uint32_t(places.size());
    for (std::uint32_t i = 0; i < n;) {
        std::uint32_t j = i + 1;
        while (j < n && same_name(places[j], places[i])) ++j;
        fn(i, j);
        i = j;
    }
}

std::vector<page_start_at> cut_pages(const site_writer& s, const std::vector<site_place>& places)
{
    const std::vector<row_size> rows = row_sizes(s);
    page_cutter cut{places, rows, {}};
    for_each_name(places, [&](std::uint32_t b, std::uint32_t e) { cut.add_name(b, e); });
    return cut.starts;
}

std::string page_file(const site_writer& s, char kind, std::uint64_t n, const char* ext)
{
    std::string path = s.dir;
    path += kind;
    append_num(path, n);
    path += ext;
    return path;
}

// What one entry page holds: from its start to the next page's.
struct page_range {
    page_start_at begin, end;
    std::uint32_t number; // x<number>.html
    bool last;
};

void open_entry(std::string& out, const site_place& p, bool continued)
{
    // Ids and hrefs of the site need no quotes: letters, digits, "_", "-", ".".
    out += "<div class=e id=";
    entry_id(out, name_of(p));
    out += "><h2>";
    html_text(out, name_of(p));
    if (continued) out += " <small>(continued)</small>";
    out += "</h2>";
}

void close_entry(std::string& out, const site_place& p, const page_range& r, bool goes_on)
{
    if (goes_on) {
        out += "<p class=more><a href=x";
        append_num(out, r.number + 1);
        out += ".html#";
        entry_id(out, name_of(p));
        out += ">continued on the next page</a>";
    }
    out += "</div>\n";
}

void put_row(std::string& out, const site_writer& s, const site_place& p, std::uint32_t from,
             std::uint32_t to)
{
    const std::string& head = s.row_heads[p.file];
    if (p.defines) {
        out += "<p class=d";
        out.append(head, 2, std::string::npos);
    } else {
        out += head;
    }
    for (std::uint32_t k = from; k < to; ++k) {
        // The number's digits from its end, a blank before them.
        char buf[24];
        char* const end = buf + sizeof buf;
        char* d = end;
        const bool mark = is_definition(p.lines[k]);
        if (mark) d -= 4;
        char* const digits_end = d;
        for (unsigned v = unsigned(line_of(p.lines[k]));; v /= 10) {
            *--d = char('0' + v % 10);
            if (v < 10) break;
        }
        if (mark) {
            std::memcpy(digits_end, "</b>", 4);
            d -= 3;
            std::memcpy(d, "<b>", 3);
        }
        *--d = ' ';
        out.append(d, std::size_t(end - d));
    }
    // The next <p> or </div> ends the row.
}

// Writes entry page r; the names it counts are added to names_written.
void write_page(site_writer& s, const std::vector<site_place>& places, const page_range& r,
                std::string& out, site_error& err)
{
    out.clear();
    const std::uint32_t end_place = r.last ? std::uint32_t(places.size()) : r.end.place;
    const std::uint32_t last_place = r.end.line > 0 ? end_place : end_place - 1;
    std::string title = "Names ";
    title += name_of(places[r.begin.place]);
    title += " \xE2\x80\x93 ";
    title += name_of(places[last_place]);
    page_start(out, title, "names");
    out += "<main>\n";
    std::size_t names = 0;
    for (std::uint32_t i = r.begin.place; i <= last_place && i < places.size(); ++i) {
        const site_place& p = places[i];
        const bool first_of_name = i == 0 || !same_name(places[i - 1], p);
        const std::uint32_t from = i == r.begin.place ? r.begin.line : 0;
        const std::uint32_t to = (!r.last && i == r.end.place) ? r.end.line : p.count;
        if (i == r.begin.place || first_of_name) {
            open_entry(out, p, !first_of_name || from > 0);
            if (first_of_name && from == 0) ++names;
        }
        put_row(out, s, p, from, to);
        const bool name_ends = i + 1 == places.size() || !same_name(places[i + 1], p);
        const bool page_ends = i == last_place;
        // A page may end within a name, or within its last row.
        if (name_ends || page_ends)
            close_entry(out, p, r, page_ends && (!name_ends || to < p.count));
    }
    out += "</main>";
    page_end(out);
    const std::string path = page_file(s, 'x', r.number, ".html");
    if (err.path.empty() && !write_whole_file(path, out, err.why)) err.path = path;
    s.names_written += names;
}

std::vector<page_range> page_ranges(const std::vector<page_start_at>& starts)
{
    std::vector<page_range> ranges;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        bool last = k + 1 == starts.size();
        ranges.push_back(
            {starts[k], last ? page_start_at{0, 0} : starts[k + 1], std::uint32_t(k + 1), last});
    }
    return ranges;
}

// The pages shared out among threads, each taking the next page not taken.
struct page_queue {
    const std::vector<site_place>& places;
    const std::vector<page_range>& ranges;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> running{0};
};

// What one thread met: the first file it could not write, or no memory.
struct page_worker {
    site_error err;
    bool no_memory = false;
};

void take_pages(site_writer& s, page_queue& q, page_worker& w, bool show)
{
    w.no_memory = !run_task([&] {
        std::string out;
        out.reserve(PAGE_BYTES + PAGE_BYTES / 2);
        for (std::size_t i; w.err.path.empty() && (i = q.next++) < q.ranges.size();) {
            write_page(s, q.places, q.ranges[i], out, w.err);
            if (show) site_progress(s);
        }
    });
    // A thread that failed leaves the rest to no one.
    if (w.no_memory || !w.err.path.empty()) q.next = q.ranges.size();
}

// Writes every page, shared out among threads while this one shows the
// progress; on one processor, here.
void write_pages(site_writer& s, const std::vector<site_place>& places,
                 const std::vector<page_range>& ranges)
{
    page_queue q{places, ranges};
    const std::size_t threads = ranges.size() < 8 ? 0 : worker_count();
    std::vector<page_worker> workers(threads + 1);
    std::vector<std::thread> helpers;
    try {
        for (std::size_t k = 0; k < threads; ++k) {
            ++q.running;
            helpers.emplace_back([&, k] {
                take_pages(s, q, workers[k + 1], false);
                --q.running;
            });
        }
    } catch (const std::system_error&) {
        --q.running; // the thread that was not made
    }
    if (helpers.empty()) take_pages(s, q, workers[0], true);
    while (q.running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        site_progress(s);
    }
    for (std::thread& t : helpers) t.join();
    for (const page_worker& w : workers) {
        if (w.no_memory) out_of_memory();
        if (!w.err.path.empty()) site_failed(w.err);
    }
}

void write_or_fail(const std::string& path, std::string_view bytes)
{
    site_error err;
    if (!write_whole_file(path, bytes, err.why)) {
        err.path = path;
        site_failed(err);
    }
}

void js_string(std::string& out, std::string_view name)
{
    // Names are letters, digits, "_", "$" and "()": nothing to escape.
    out += '"';
    out += name;
    out += '"';
}

// The names that begin on each page, for the search: n<G>.js for each
// group of SITE_GROUP_PAGES pages, and names.js with each group's last name.
void write_name_lists(site_writer& s, const std::vector<site_place>& places,
                      const std::vector<page_range>& ranges)
{
    std::string top = "vok.top(";
    append_num(top, std::uint64_t(settings.sym_len));
    top += ",[";
    bool any_group = false;
    for (std::size_t g0 = 0; g0 < ranges.size(); g0 += SITE_GROUP_PAGES) {
        const std::uint32_t group = std::uint32_t(g0 / SITE_GROUP_PAGES + 1);
        std::string js = "vok.group(";
        append_num(js, group);
        js += ",[";
        const site_place* last = nullptr;
        for (std::size_t k = g0; k < std::min(ranges.size(), g0 + SITE_GROUP_PAGES); ++k) {
            const page_range& r = ranges[k];
            if (k > g0) js += ',';
            js += '[';
            append_num(js, r.number);
            js += ",[";
            const std::uint32_t end = r.last ? std::uint32_t(places.size()) : r.end.place;
            bool any = false;
            for (std::uint32_t i = r.begin.place; i < end; ++i) {
                if (i > 0 && same_name(places[i - 1], places[i])) continue;
                if (i == r.begin.place && r.begin.line > 0) continue;
                if (any) js += ',';
                js_string(js, name_of(places[i]));
                any = true;
                last = &places[i];
            }
            js += "]]";
        }
        js += "]);\n";
        write_or_fail(page_file(s, 'n', group, ".js"), js);
        if (!last) continue;
        if (any_group) top += ',';
        top += '[';
        append_num(top, group);
        top += ',';
        js_string(top, name_of(*last));
        top += ']';
        any_group = true;
    }
    top += "]);\n";
    write_or_fail(s.dir + "names.js", top);
}

void index_row(std::string& out, const std::vector<site_place>& places, const page_range& r)
{
    const std::uint32_t end_place = r.last ? std::uint32_t(places.size()) : r.end.place;
    const site_place& first = places[r.begin.place];
    const site_place& last = places[r.end.line > 0 ? end_place : end_place - 1];
    out += "<li><a href=\"x";
    append_num(out, r.number);
    out += ".html\">";
    out += name_of(first);
    out += "</a> \xE2\x80\x93 <a href=\"x";
    append_num(out, r.number);
    out += ".html#";
    entry_id(out, name_of(last));
    out += "\">";
    out += name_of(last);
    out += "</a>";
}

// The name index: each entry page's first and last names; when the pages
// are many, names.html lists index pages m<N>.html of INDEX_PAGES each.
void write_name_index(site_writer& s, const std::vector<site_place>& places,
                      const std::vector<page_range>& ranges)
{
    std::string out;
    const bool split = ranges.size() > INDEX_PAGES;
    std::string top;
    page_start(top, "Names", "names");
    top += "<main><h1>Names</h1><ul>\n";
    if (ranges.empty()) top += "<li>No names.\n";
    for (std::size_t k0 = 0; k0 < ranges.size(); k0 += INDEX_PAGES) {
        const std::size_t k1 = std::min(ranges.size(), k0 + INDEX_PAGES);
        if (!split) {
            for (std::size_t k = k0; k < k1; ++k) index_row(top, places, ranges[k]);
            break;
        }
        const std::uint64_t m = k0 / INDEX_PAGES + 1;
        out.clear();
        page_start(out, "Names", "names");
        out += "<main><h1><a href=\"names.html\">Names</a></h1><ul>\n";
        for (std::size_t k = k0; k < k1; ++k) index_row(out, places, ranges[k]);
        out += "</ul></main>";
        page_end(out);
        write_or_fail(page_file(s, 'm', m, ".html"), out);
        top += "<li><a href=\"m";
        append_num(top, m);
        top += ".html\">";
        top += name_of(places[ranges[k0].begin.place]);
        top += " \xE2\x80\x93 ";
        const page_range& r = ranges[k1 - 1];
        const std::uint32_t end_place = r.last ? std::uint32_t(places.size()) : r.end.place;
        top += name_of(places[r.end.line > 0 ? end_place : end_place - 1]);
        top += "</a>\n";
    }
    top += "</ul></main>";
    page_end(top);
    write_or_fail(s.dir + "names.html", top);
    s.name_pages = split ? std::uint32_t((ranges.size() + INDEX_PAGES - 1) / INDEX_PAGES) : 0;
}

void write_entries(site_writer& s, std::vector<site_place>& places)
{
    std::size_t names = 0;
    for_each_name(places, [&](std::uint32_t, std::uint32_t) { ++names; });
    s.names_total = names;
    // With -m, the rows of the files that define a name come first.
    if (settings.opt_modern)
        for_each_name(places, [&](std::uint32_t b, std::uint32_t e) {
            std::stable_partition(places.begin() + b, places.begin() + e,
                                  [](const site_place& p) { return p.defines; });
        });
    make_row_heads(s);
    const std::vector<page_range> ranges = page_ranges(cut_pages(s, places));
    write_pages(s, places, ranges);
    write_name_lists(s, places, ranges);
    write_name_index(s, places, ranges);
    s.entry_pages = std::uint32_t(ranges.size());
    site_progress(s, true);
}

} // namespace

void site_keep(site_names& out, const sym_walk& walk)
{
    const std::size_t key_len = 2 * width();
    for (std::size_t i = 0; i < walk.order.size(); ++i) {
        const sym_entry* e = walk.order[i].entry;
        out.keys.append(e->ident->key, key_len);
        out.counts.push_back(e->count);
        out.lines.insert(out.lines.end(), e->lines(), e->lines() + e->count);
    }
}

void site_write_kept(site_writer& s)
{
    const std::size_t key_len = 2 * width();
    std::vector<site_place> places;
    for (std::uint32_t f = 0; f < s.kept.size(); ++f) {
        const site_names& k = s.kept[f];
        const int* lines = k.lines.data();
        for (std::size_t i = 0; i < k.counts.size(); ++i) {
            places.push_back({k.keys.data() + i * key_len, lines, k.counts[i], f, 0, 0, false});
            measure(places.back());
            lines += k.counts[i];
        }
    }
    // Each file's names are in order already: they keep the order of the files.
    std::stable_sort(places.begin(), places.end(), [&](const site_place& a, const site_place& b) {
        return std::memcmp(a.key, b.key, key_len) < 0;
    });
    write_entries(s, places);
}

void site_write_walk(site_writer& s, const sym_walk& walk)
{
    std::vector<site_place> places(walk.order.size());
    in_ranges(places.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const sym_entry* e = walk.order[i].entry;
            places[i] = {e->ident->key, e->lines(), e->count, file_of(walk, e), 0, 0, false};
            measure(places[i]);
        }
    });
    write_entries(s, places);
}
