// Cross-reference lines: one entry per symbol, in key order.
#include "report/report.h"
#include "run/parallel.h"
#include "run/settings.h"
#include "symtab/symtab.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const char blanks[34] = "                                 ";

// The name columns, ":" and, when combined, the file tag and a blank.
void start_line(std::string& line, const char* name, const char* tag, std::size_t width)
{
    line.assign(name, width);
    line.push_back(':');
    if (settings.opt_concat) {
        line.append(tag, 8);
        line.push_back(' ');
    }
}

// Columns a line has for its numbers: refs_per_line five-column fields.
int number_room() { return settings.refs_per_line * 5; }

// Columns line number `v` takes: up to four digits fill five, a longer
// number takes one blank before its digits, so no two numbers run together.
int field_width(int v)
{
    if (v >= 0 && v < 10000) return 5;
    int len = v < 0 ? 2 : 1;
    for (; v <= -10 || v >= 10; v /= 10) ++len;
    return len < 5 ? 5 : len + 1;
}

void keep_name(page_writer& w, const char* name, std::size_t width)
{
    std::memcpy(w.last_name, name, width);
    w.last_name[width] = '\0';
}

void print_symbol(page_writer& w, const sym_node& node)
{
    std::size_t width = std::size_t(settings.token_width);
    const char* name = node.ident->key + width;
    if (std::memcmp(name, w.last_name, width) != 0) {
        keep_name(w, name, width);
        start_line(w.line, name, node.file_tag, width);
    } else {
        start_line(w.line, blanks, node.file_tag, width);
    }
    const int room = number_room();
    int used = 0;
    char num[16];
    for (const ref_entry* r = node.first_ref; r; r = r->next) {
        for (std::uint32_t i = 0; i < r->count; ++i) {
            int v = r->lines()[i];
            int n = int(format_num(num, v, field_width(v)) - num);
            if (used > 0 && used + n > room) {
                put_line(w);
                used = 0;
                start_line(w.line, blanks, node.file_tag, width);
            }
            used += n;
            w.line.append(num, std::size_t(n));
        }
    }
    put_line(w);
}

// Prints nodes [begin, end) of the walk.  The walk jumps about the table's
// memory: what the coming entries need is fetched ahead.
void print_nodes(page_writer& w, const std::vector<const sym_node*>& order, std::size_t begin,
                 std::size_t end)
{
    // The node first, then what it points to: its identifier (the key is
    // carved right after it) and its first line numbers.
    constexpr std::size_t AHEAD = 16;
    for (std::size_t i = begin; i < end; ++i) {
        if (i + AHEAD < end) __builtin_prefetch(order[i + AHEAD]);
        if (i + AHEAD / 2 < end) {
            const sym_node* soon = order[i + AHEAD / 2];
            __builtin_prefetch(soon->ident);
            __builtin_prefetch(soon->first_ref);
        }
        print_symbol(w, *order[i]);
    }
}

// A stretch of the cross reference, formatted on a thread of its own into
// `text`, with a writer of its own that starts in the page state the
// stretch is known to start in.
struct print_part {
    std::size_t begin, end; // nodes of the walk
    page_writer pages;
    std::string text;
};

constexpr std::size_t PART_BYTES = 1 << 21;

// The lines print_symbol() gives a node: at least one, and another each
// time the next number does not fit.
std::size_t lines_of(const sym_node& n)
{
    const int room = number_room();
    int used = 0;
    std::size_t lines = 1;
    for (const ref_entry* r = n.first_ref; r; r = r->next) {
        for (std::uint32_t i = 0; i < r->count; ++i) {
            int w = field_width(r->lines()[i]);
            if (used > 0 && used + w > room) {
                ++lines;
                used = 0;
            }
            used += w;
        }
    }
    return lines;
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

// Cuts the walk into parts of about PART_BYTES each, each with a writer
// that starts where the parts before it leave `w` (its sink still unset).
std::vector<print_part> cut_parts(const page_writer& w, const std::vector<const sym_node*>& order)
{
    std::vector<std::uint32_t> lines(order.size()), refs(order.size());
    in_ranges(order.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            lines[i] = std::uint32_t(lines_of(*order[i]));
            refs[i] = order[i]->refs;
        }
    });
    std::vector<print_part> parts;
    const std::size_t name_width = std::size_t(settings.token_width);
    std::size_t width = name_width + (settings.opt_concat ? 10 : 1) + 2;
    int pg = w.page_no, pl = w.page_lines;
    std::size_t bytes = PART_BYTES;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (bytes >= PART_BYTES) {
            if (!parts.empty()) parts.back().end = i;
            print_part& part = parts.emplace_back();
            part.begin = i;
            part.end = order.size();
            part.pages.heading = w.heading;
            part.pages.page_no = pg;
            part.pages.page_lines = pl;
            if (i > 0)
                keep_name(part.pages, order[i - 1]->ident->key + name_width, name_width);
            else
                std::memcpy(part.pages.last_name, w.last_name, sizeof w.last_name);
            bytes = 0;
        }
        bytes += lines[i] * width + 5 * refs[i];
        count_lines(pg, pl, lines[i]);
    }
    return parts;
}

} // namespace

void print_tree(page_writer& w, sym_tree& tree)
{
    std::vector<const sym_node*> order;
    tree_in_order(tree, order);
    unsigned threads = worker_count();
    // A large table straight to the report is formatted in parallel, a
    // round of parts at a time, each part starting where the last ended.
    if (w.sink || threads == 0 || order.size() < 10000) {
        print_nodes(w, order, 0, order.size());
        return;
    }
    std::vector<print_part> parts = cut_parts(w, order);
    for (print_part& part : parts) part.pages.sink = &part.text;
    for (std::size_t round = 0; round < parts.size(); round += threads) {
        std::size_t n = std::min<std::size_t>(threads, parts.size() - round);
        std::size_t done = run_parallel(n, [&](std::size_t i) {
            print_part& part = parts[round + i];
            print_nodes(part.pages, order, part.begin, part.end);
        });
        // What a part that ran out of memory printed is kept, nothing after it.
        for (std::size_t i = 0; i < n && i <= done; ++i) {
            report_write_sunk(parts[round + i].text);
            std::string().swap(parts[round + i].text);
        }
        if (done < n) out_of_memory();
    }
    // The writer goes on where the last part left off.
    const page_writer& last = parts.back().pages;
    w.page_no = last.page_no;
    w.page_lines = last.page_lines;
    std::memcpy(w.last_name, last.last_name, sizeof w.last_name);
}
