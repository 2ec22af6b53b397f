// Cross-reference lines: one entry per symbol, in key order.
#include "report/report.h"
#include "run/base/parallel.h"
#include "run/base/settings.h"
#include "symtab/walk.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

const char blanks[34] = "                                 ";

// Columns a line has for its numbers: refs_per_line five-column fields.
int number_room() { return settings.refs_per_line * 5; }

// The widest field: a blank, a "*" and ten digits, or a blank and a "-"
// and ten digits.
constexpr std::size_t MAX_FIELD = 12;

// Characters of v written in decimal.
int digits(int v)
{
    int len = v < 0 ? 2 : 1;
    for (; v <= -10 || v >= 10; v /= 10) ++len;
    return len;
}

// Digits of n, below 10000.
int short_digits(unsigned n) { return 1 + (n >= 10) + (n >= 100) + (n >= 1000); }

// Columns line number `v` takes: up to four characters fill five, a longer
// number takes one blank before them, so no two numbers run together.  A
// definition's number (with -m) has a "*" before its digits.
int field_width(int v)
{
    if (unsigned(v) < 10000) return 5;
    if (is_definition(v)) {
        const int n = line_of(v);
        return n < 1000 ? 5 : n < 10000 ? 6 : 2 + digits(n);
    }
    const int len = digits(v);
    return len < 5 ? 5 : len + 1;
}

void keep_name(page_writer& w, const char* name, std::size_t width)
{
    std::memcpy(w.last_name, name, width);
    w.last_name[width] = '\0';
}

// "%5d" of every number below 10000, eight bytes apart: a field is copied
// as one word, and the next field or the line end covers its last three.
using field_table = std::array<std::array<char, 8>, 10000>;

field_table make_fields()
{
    field_table t;
    for (int v = 0; v < 10000; ++v) {
        t[std::size_t(v)].fill(' ');
        format_num(t[std::size_t(v)].data(), v, 5);
    }
    return t;
}

const field_table& fields5()
{
    static const field_table t = make_fields();
    return t;
}

// Writes line number v in its field of fw columns; returns the end.  A
// marked number below 10000 is copied from the table as an unmarked one is,
// its "*" put on the blank before its digits, after the blanks its field
// has more than five columns.
char* put_field(char* p, int v, int fw)
{
    if (!is_definition(v)) return format_num(p, v, fw);
    const int n = line_of(v);
    if (n < 10000) {
        for (; fw > 5; --fw) *p++ = ' ';
        std::memcpy(p, fields5()[std::size_t(n)].data(), 8);
        p[4 - short_digits(unsigned(n))] = '*';
        return p + 5;
    }
    p = format_num(p, 0, fw - digits(n)); // the blanks, then a digit that the "*" covers
    p[-1] = '*';
    return format_num(p, n, 0);
}

// What the print reads of the walk, and which file tags hold a line feed.
struct walk_places {
    const walk_order& order;
    const big_array<line_unit>& lines;
    const big_array<ident_end>& ident_ends;
    const big_array<const char*>& tokens; // beside ident_ends
    const std::vector<std::array<char, 8>>& tags;
    const std::vector<char>& wide_tags; // beside tags: WIDE_LINES, MARKED_LINES
    const std::vector<char>& lf_tags;   // beside tags: a line feed in the tag
};

const char* name_of(const walk_item& place) { return token_of(place.entry->ident); }

// Bytes a line of print_symbol() may need: its name and tag columns, the
// room for numbers and one number that overflows it, the line end, and the
// three bytes a copied field writes past its end.
std::size_t line_capacity()
{
    return std::size_t(settings.token_width) + 10 + std::size_t(std::max(number_room(), 0)) + 12 +
           2 + 3;
}

// A name field is 10 or 33 characters wide: copied and compared at a size
// known here, not by a call.
inline void copy_name(char* to, const char* from, std::size_t width)
{
    if (width == 10)
        std::memcpy(to, from, 10);
    else if (width == 33)
        std::memcpy(to, from, 33);
    else
        std::memcpy(to, from, width);
}

inline bool same_name(const char* a, const char* b, std::size_t width)
{
    if (width == 10) return std::memcmp(a, b, 10) == 0;
    if (width == 33) return std::memcmp(a, b, 33) == 0;
    return std::memcmp(a, b, width) == 0;
}

// Lines are built one after another in the writer's line buffer and go to
// its sink some kilobytes at a time.  `line` is where the line being built
// starts; `head` is what a continuation line repeats after its blank name
// columns: the colon, and in combined mode the tag and a blank.
struct line_stage {
    page_writer& w;
    char* base;
    char* line;
    bool lf_in_tag = false;
    char head[10] = {};
    std::size_t head_len = 0;
    std::vector<int> wide; // the numbers of a key of a tag with WIDE_LINES
};

constexpr std::size_t STAGE_BYTES = 8192;

void flush_stage(line_stage& st)
{
    st.w.sink->append(st.base, std::size_t(st.line - st.base));
    st.line = st.base;
}

// Ends the line [st.line, p).  The line ends as the report's text ends
// lines, CR LF; a tag holding a line feed has that too written the report's
// way.  A line that starts a page goes after the page's heading.
void end_line(line_stage& st, char* p)
{
    const bool page_full = ++st.w.page_lines > PAGE_BODY_LINES;
    if (!page_full && !st.lf_in_tag) {
        p[0] = '\r';
        p[1] = '\n';
        st.line = p + 2;
        if (std::size_t(st.line - st.base) >= STAGE_BYTES) flush_stage(st);
        return;
    }
    const char* line = st.line;
    flush_stage(st);
    if (page_full) new_page(st.w);
    if (st.lf_in_tag) {
        text_encode(*st.w.sink, std::string_view(line, std::size_t(p - line)));
        st.w.sink->append("\r\n", 2);
    } else {
        p[0] = '\r';
        p[1] = '\n';
        st.w.sink->append(line, std::size_t(p + 2 - line));
    }
}

// Starts a continuation line: blank name columns, then the head; returns
// where its numbers go.
char* next_line(line_stage& st)
{
    const std::size_t width = std::size_t(settings.token_width);
    copy_name(st.line, blanks, width);
    std::memcpy(st.line + width, st.head, sizeof st.head);
    return st.line + width + st.head_len;
}

// A key's numbers lines[0, n), all below 10000: five columns each,
// refs_per_line to a line.  p is where the first goes.
char* put_short_numbers(line_stage& st, const line_unit* lines, std::uint32_t n, char* p)
{
    const std::uint32_t per = std::uint32_t(std::max(settings.refs_per_line, 1));
    const field_table& fields = fields5();
    for (std::uint32_t i = 0, k = 0; i < n;) { // k: numbers on the line
        if (k == per) {
            end_line(st, p);
            p = next_line(st);
            k = 0;
        }
        const std::uint32_t take = std::min(n - i, per - k);
        for (const line_unit *v = lines + i, *stop = v + take; v < stop; ++v, p += 5)
            std::memcpy(p, fields[unsigned(*v)].data(), 8);
        i += take;
        k += take;
    }
    return p;
}

// The same for numbers below 10000 of which some are marked, those below
// 1000 ("  *46").
char* put_short_marked(line_stage& st, const line_unit* lines, std::uint32_t n, char* p)
{
    const std::uint32_t per = std::uint32_t(std::max(settings.refs_per_line, 1));
    const field_table& fields = fields5();
    for (std::uint32_t i = 0, k = 0; i < n; ++i, ++k, p += 5) { // k: numbers on the line
        if (k == per) {
            end_line(st, p);
            p = next_line(st);
            k = 0;
        }
        const unsigned v = lines[i] & ~unsigned(UNIT_MARK);
        std::memcpy(p, fields[v].data(), 8);
        if (lines[i] & UNIT_MARK) p[4 - short_digits(v)] = '*';
    }
    return p;
}

// Where a line's numbers begin and how far they may reach; kept apart
// from the stage, since a store through the text may alias what they are
// computed from.
struct number_line {
    std::size_t lead; // columns before the numbers
    int room;         // columns for them
    char* nums;
    char* limit;
};

// p, or the start of a new line when a field of fw columns does not fit on
// this one after a number; the first number of a line goes on it whatever
// its width.
char* room_for(line_stage& st, number_line& nl, char* p, int fw)
{
    if (p == nl.nums || p + fw <= nl.limit) return p;
    end_line(st, p);
    p = next_line(st);
    nl.nums = st.line + nl.lead;
    nl.limit = nl.nums + nl.room;
    return p;
}

// Numbers below 10000 of lines[i, n) from i on, as many as come one after
// another: as many as fit on the line copied at a time, no width told for
// each.  Returns where the run ends.
std::uint32_t put_short_run(line_stage& st, number_line& nl, const int* lines, std::uint32_t i,
                            std::uint32_t n, char*& p)
{
    const field_table& fields = fields5();
    while (i < n && unsigned(lines[i]) < 10000) {
        p = room_for(st, nl, p, 5);
        const std::uint32_t fit = p + 5 > nl.limit ? 1 : std::uint32_t((nl.limit - p) / 5);
        const int* q = lines + i;
        const int* const stop = lines + std::min(n, i + fit);
        char* out = p;
        do {
            std::memcpy(out, fields[unsigned(*q)].data(), 8);
            out += 5;
        } while (++q < stop && unsigned(*q) < 10000);
        p = out;
        i = std::uint32_t(q - lines);
    }
    return i;
}

// The same for numbers of any size: up to four digits fill five columns, a
// longer number takes as many as it needs and one blank.
char* put_numbers(line_stage& st, const int* lines, std::uint32_t n, char* p)
{
    number_line nl{std::size_t(settings.token_width) + st.head_len, number_room(), nullptr,
                   nullptr};
    nl.nums = st.line + nl.lead;
    nl.limit = nl.nums + nl.room;
    for (std::uint32_t i = 0; i < n;) {
        if (unsigned(lines[i]) < 10000) {
            i = put_short_run(st, nl, lines, i, n, p);
            continue;
        }
        const int v = lines[i++];
        const int fw = field_width(v);
        p = put_field(room_for(st, nl, p, fw), v, fw);
    }
    return p;
}

// The numbers of a key of a tag with WIDE_LINES, n of them from `units`.
const int* wide_numbers(std::vector<int>& to, const line_unit* units, std::uint32_t n)
{
    to.resize(n);
    std::memcpy(to.data(), units, n * sizeof(int));
    return to.data();
}

// Prints one key, whose first place is `first`, of the identifier whose
// token is `name`: its numbers are those of first->key_refs from `lines`.
void print_symbol(line_stage& st, const walk_places& wk, const char* name, const walk_item* first,
                  const line_unit* lines)
{
    page_writer& w = st.w;
    const std::size_t width = std::size_t(settings.token_width);
    st.lf_in_tag = wk.lf_tags[first->tag];
    char* const line = st.line;
    if (!same_name(name, w.last_name, width)) {
        keep_name(w, name, width);
        copy_name(line, name, width);
    } else {
        copy_name(line, blanks, width);
    }
    st.head[0] = ':';
    st.head_len = 1;
    if (settings.opt_concat) {
        std::memcpy(st.head + 1, wk.tags[first->tag].data(), 8);
        st.head[9] = ' ';
        st.head_len = 10;
    }
    std::memcpy(line + width, st.head, sizeof st.head);
    char* p = line + width + st.head_len;
    // A tag whose files have no line of 10000 or more prints every number in
    // five columns: the lines break at a count, not at a width.
    const char wide = wk.wide_tags[first->tag];
    const std::uint32_t n = first->key_refs;
    p = wide & WIDE_LINES     ? put_numbers(st, wide_numbers(st.wide, lines, n), n, p)
        : wide & MARKED_LINES ? put_short_marked(st, lines, n, p)
                              : put_short_numbers(st, lines, n, p);
    end_line(st, p);
}

// Text printed straight to the report goes out in pieces of this size.
constexpr std::size_t PIECE_BYTES = 1 << 20;

// The identifier of place i: the first whose places end after it.
std::size_t ident_at(const walk_places& wk, std::size_t i)
{
    const ident_end* ends = wk.ident_ends.data();
    const std::size_t idents = wk.ident_ends.size();
    auto before = [](std::size_t v, const ident_end& e) { return v < e.places; };
    return std::size_t(std::upper_bound(ends, ends + idents, i, before) - ends);
}

// The line units of the key whose first place is `first`.
std::size_t key_units(const walk_places& wk, const walk_item& first)
{
    return first.key_refs * units_per_line(wk.wide_tags[first.tag]);
}

// Where the line numbers of place i, which starts a key, begin in the
// walk's lines: after those of the identifiers before its own, and of its
// identifier's keys before it.
std::size_t line_at(const walk_places& wk, std::size_t i)
{
    const std::size_t id = ident_at(wk, i);
    std::size_t p = id ? wk.ident_ends[id - 1].places : 0;
    std::size_t at = id ? wk.ident_ends[id - 1].lines : 0;
    for (; p < i; ++p) at += key_units(wk, wk.order[p]);
    return at;
}

// Prints places [begin, end) of the walk, which start keys, to the writer's
// sink; into pieces of the report's text when it has none.  The places and
// their line numbers are read in order; the tokens of the identifiers to
// come, which lie at random, are fetched a few ahead.
void print_places(page_writer& w, const walk_places& wk, std::size_t begin, std::size_t end)
{
    constexpr std::size_t TOKENS_AHEAD = 4;
    const walk_order& order = wk.order;
    const ident_end* const ends = wk.ident_ends.data();
    const std::size_t idents = wk.ident_ends.size();
    w.line.resize(STAGE_BYTES + line_capacity());
    std::string piece;
    const bool to_report = !w.sink;
    if (to_report) {
        piece.reserve(PIECE_BYTES + PIECE_BYTES / 8);
        w.sink = &piece;
    }
    line_stage st{w, w.line.data(), w.line.data(), false, {}, 0, {}};
    std::size_t id = ident_at(wk, begin);
    const line_unit* lines = wk.lines.data() + (begin < end ? line_at(wk, begin) : 0);
    for (std::size_t t = id; t < std::min(idents, id + TOKENS_AHEAD); ++t)
        __builtin_prefetch(wk.tokens[t]);
    for (std::size_t i = begin; i < end;) {
        std::size_t j = i + 1;
        while (j < end && order[j].key_refs == 0) ++j;
        for (; ends[id].places <= i; ++id)
            if (id + TOKENS_AHEAD < idents) __builtin_prefetch(wk.tokens[id + TOKENS_AHEAD]);
        print_symbol(st, wk, wk.tokens[id], order.data() + i, lines);
        lines += key_units(wk, order[i]);
        if (to_report && piece.size() >= PIECE_BYTES) {
            report_write_sunk(piece);
            piece.clear();
        }
        i = j;
    }
    flush_stage(st);
    if (to_report) {
        w.sink = nullptr;
        report_write_sunk(piece);
    }
}

// A stretch of the cross reference, formatted by any thread into `text`,
// with a writer of its own that starts in the page state the stretch is
// known to start in.
struct print_part {
    std::size_t begin, end; // places of the walk
    page_writer pages;
    std::string text;
    bool done = false;
    bool no_memory = false;
};

constexpr std::size_t PART_BYTES = 1 << 21;

// The lines print_symbol() gives the key of numbers nums[0, refs): at
// least one, and another each time the next number does not fit.
std::size_t lines_of(const int* nums, std::uint32_t refs)
{
    const int room = number_room();
    int used = 0;
    std::size_t lines = 1;
    for (std::uint32_t i = 0; i < refs; ++i) {
        int fw = field_width(nums[i]);
        if (used > 0 && used + fw > room) {
            ++lines;
            used = 0;
        }
        used += fw;
    }
    return lines;
}

// A key of numbers below 10000 prints one line per refs_per_line numbers.
std::size_t lines_of(std::uint32_t refs)
{
    std::size_t per = std::size_t(settings.refs_per_line);
    return (refs + per - 1) / per;
}

// Advances the page counters over `lines` body lines, as put_line() does.
void count_lines(int& pg, int& pl, std::size_t lines)
{
    pl += int(lines);
    while (pl > PAGE_BODY_LINES) {
        pl -= PAGE_BODY_LINES + 1;
        ++pg;
    }
}

// Columns of a line besides its numbers: the name, the head, the line end.
std::size_t line_width()
{
    return std::size_t(settings.token_width) + (settings.opt_concat ? 10 : 1) + 2;
}

// The lines of the key whose first place is i, refs its line numbers, which
// are those of the walk's lines from `at` on.
std::size_t key_lines(const walk_places& wk, std::size_t i, std::uint32_t refs, std::size_t at)
{
    // No field is wider than MAX_FIELD: a key whose numbers fit at that
    // width takes one line, whatever they are.
    if (!(wk.wide_tags[wk.order[i].tag] & WIDE_LINES) ||
        refs * MAX_FIELD <= std::size_t(number_room()))
        return lines_of(refs);
    std::vector<int> nums;
    return lines_of(wide_numbers(nums, wk.lines.data() + at, refs), refs);
}

// A part of the cut, before its page state is known: where it begins in
// the walk, and the body lines of its stretch before it.
struct part_start {
    std::size_t at;
    std::size_t lines_before;
};

// Cuts places [begin, end), which start at a key, into parts of about
// PART_BYTES each, at keys; returns the body lines of the stretch.
std::size_t cut_stretch(const walk_places& wk, std::size_t begin, std::size_t end,
                        std::vector<part_start>& parts)
{
    const walk_order& order = wk.order;
    const std::size_t width = line_width();
    std::size_t lines = 0;
    std::size_t bytes = PART_BYTES;
    std::size_t at = begin < end ? line_at(wk, begin) : 0;
    for (std::size_t i = begin; i < end; ++i) {
        std::uint32_t refs = order[i].key_refs;
        if (refs == 0) continue;
        if (bytes >= PART_BYTES) {
            parts.push_back({i, lines});
            bytes = 0;
        }
        const std::size_t key = key_lines(wk, i, refs, at);
        bytes += key * width + 5 * refs;
        lines += key;
        at += key_units(wk, order[i]);
    }
    return lines;
}

// Cuts the walk into parts of about PART_BYTES each, at keys, each with a
// writer that starts where the parts before it leave `w` (its sink unset).
// The walk is cut in as many stretches as there are threads, each on its
// own thread, counting its lines from its own start; a part's page state
// is then the sum of the lines before it.
std::vector<print_part> cut_parts(const page_writer& w, const walk_places& wk, unsigned threads)
{
    const walk_order& order = wk.order;
    const std::size_t n = order.size();
    const std::size_t name_width = std::size_t(settings.token_width);
    const std::size_t count = std::max(1u, threads);
    std::vector<std::size_t> from(count + 1, n);
    from[0] = 0;
    for (std::size_t k = 1; k < count; ++k) {
        std::size_t at = std::max(n * k / count, from[k - 1]);
        while (at < n && order[at].key_refs == 0) ++at;
        from[k] = at;
    }
    std::vector<std::vector<part_start>> cut(count);
    std::vector<std::size_t> lines(count);
    auto stretch = [&](std::size_t k) { lines[k] = cut_stretch(wk, from[k], from[k + 1], cut[k]); };
    if (count == 1)
        stretch(0);
    else if (run_parallel(count, stretch) < count)
        out_of_memory();
    std::vector<print_part> parts;
    int pg = w.page_no, pl = w.page_lines;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t counted = 0; // lines of the stretch that pg and pl are past
        for (const part_start& c : cut[k]) {
            count_lines(pg, pl, c.lines_before - counted);
            counted = c.lines_before;
            if (!parts.empty()) parts.back().end = c.at;
            print_part& part = parts.emplace_back();
            part.begin = c.at;
            part.end = n;
            part.pages.heading = w.heading;
            part.pages.page_no = pg;
            part.pages.page_lines = pl;
            if (c.at > 0)
                keep_name(part.pages, name_of(order[c.at - 1]), name_width);
            else
                std::memcpy(part.pages.last_name, w.last_name, sizeof w.last_name);
        }
        count_lines(pg, pl, lines[k] - counted);
    }
    return parts;
}

// The parts of a parallel print: formatted by any thread, written in order
// by the one that prints the table, never too far ahead of the writing.
struct part_queue {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<print_part>& parts;
    std::size_t next = 0;    // the first part no thread has taken
    std::size_t written = 0; // parts in the report
    std::size_t ahead;       // parts formatted but not yet written, at most
    // The texts of parts written, kept for parts to come: their memory is
    // not mapped, faulted in and cleared again for each part.
    std::vector<std::string> spare;
};

// Takes the next part, or none (parts.size()) when there is no more to
// take.
std::size_t take_part(part_queue& q, std::unique_lock<std::mutex>& held)
{
    q.changed.wait(held, [&] { return q.next >= q.parts.size() || q.next < q.written + q.ahead; });
    return q.next < q.parts.size() ? q.next++ : q.parts.size();
}

void format_part(part_queue& q, const walk_places& wk, std::size_t i,
                 std::unique_lock<std::mutex>& held)
{
    print_part& part = q.parts[i];
    if (!q.spare.empty()) {
        part.text = std::move(q.spare.back());
        q.spare.pop_back();
    }
    held.unlock();
    bool ok = run_task([&] {
        part.text.reserve(PART_BYTES + PART_BYTES / 4);
        print_places(part.pages, wk, part.begin, part.end);
    });
    held.lock();
    part.no_memory = !ok;
    part.done = true;
    q.changed.notify_all();
}

void format_parts(part_queue& q, const walk_places& wk)
{
    std::unique_lock<std::mutex> held(q.lock);
    for (std::size_t i; (i = take_part(q, held)) < q.parts.size();) format_part(q, wk, i, held);
}

// Writes the parts in order as they are done, formatting parts here too
// while it waits.  False when a part ran out of memory:
// what it printed is kept, nothing after it.
bool write_parts(part_queue& q, const walk_places& wk)
{
    for (std::size_t k = 0; k < q.parts.size(); ++k) {
        std::unique_lock<std::mutex> held(q.lock);
        while (!q.parts[k].done) {
            // While another thread formats part k, this one formats the
            // next part not taken, if the writing is not too far behind.
            if (q.next < q.parts.size() && q.next < q.written + q.ahead)
                format_part(q, wk, q.next++, held);
            else
                q.changed.wait(held);
        }
        held.unlock();
        report_write_sunk(q.parts[k].text);
        q.parts[k].text.clear();
        held.lock();
        q.spare.push_back(std::move(q.parts[k].text));
        if (q.parts[k].no_memory) q.next = q.parts.size(); // no part is taken any more
        q.written = k + 1;
        q.changed.notify_all();
        if (q.parts[k].no_memory) return false;
    }
    return true;
}

} // namespace

void print_tree(page_writer& w, const sym_walk& walk)
{
    const walk_order& order = walk.order;
    std::vector<char> lf_tags(walk.tags.size());
    for (std::size_t t = 0; t < lf_tags.size(); ++t)
        lf_tags[t] = std::memchr(walk.tags[t].data(), '\n', 8) != nullptr;
    const walk_places wk{order,     walk.lines,     walk.ident_ends, walk.tokens,
                         walk.tags, walk.wide_tags, lf_tags};
    unsigned threads = worker_count();
    // A large table straight to the report is formatted in parallel, parts
    // written as they are done, each part starting where the last ended.
    if (w.sink || threads == 0 || order.size() < 10000) {
        print_places(w, wk, 0, order.size());
        return;
    }
    std::vector<print_part> parts = cut_parts(w, wk, threads);
    for (print_part& part : parts) part.pages.sink = &part.text;
    part_queue q{{}, {}, parts, 0, 0, 2 * std::size_t(threads), {}};
    // This thread writes and formats too: one helper fewer than processors.
    // Without helpers (no threads to be had) the parts are formatted here,
    // in turn.
    task_group helpers;
    start_tasks(helpers, threads - 1, [&](std::size_t) { format_parts(q, wk); });
    bool ok = write_parts(q, wk);
    wait_tasks(helpers);
    if (!ok) out_of_memory();
    // The writer goes on where the last part left off.
    const page_writer& last = parts.back().pages;
    w.page_no = last.page_no;
    w.page_lines = last.page_lines;
    std::memcpy(w.last_name, last.last_name, sizeof w.last_name);
}

std::uint64_t xref_bytes_bound(std::uint64_t entries, std::uint64_t refs)
{
    // A page's heading: its text, the page's number and the blank line.
    constexpr std::uint64_t HEADING = 80;
    const std::uint64_t per = std::uint64_t(std::max(settings.refs_per_line, 1));
    const std::uint64_t lines = entries + refs / per;
    return lines * line_width() + 5 * refs + (lines / PAGE_BODY_LINES + 1) * HEADING;
}
