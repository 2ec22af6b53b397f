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

thread_local char last_name[34];

namespace {

const char blanks[34] = "                                 ";

// The cross-reference line being built.
thread_local std::string line_buf;

// The name columns, ":" and, when combined, the file tag and a blank.
void start_line(const char* name, const char* tag, std::size_t width)
{
    line_buf.assign(name, width);
    line_buf.push_back(':');
    if (settings.opt_concat) {
        line_buf.append(tag, 8);
        line_buf.push_back(' ');
    }
}

void print_symbol(const sym_node& node)
{
    std::size_t width = std::size_t(settings.token_width);
    const char* name = node.ident->key + width;
    if (std::memcmp(name, last_name, width) != 0) {
        std::memcpy(last_name, name, width);
        last_name[width] = '\0';
        start_line(name, node.file_tag, width);
    } else {
        start_line(blanks, node.file_tag, width);
    }
    int k = 0;
    char num[16];
    for (const ref_entry* r = node.first_ref; r; r = r->next) {
        for (std::uint32_t i = 0; i < r->count; ++i) {
            if (k >= settings.refs_per_line) {
                put_line(line_buf);
                k = 0;
                start_line(blanks, node.file_tag, width);
            }
            ++k;
            line_buf.append(num, std::size_t(format_num(num, r->lines()[i], 5) - num));
        }
    }
    put_line(line_buf);
}

// Prints nodes [begin, end) of the walk.  The walk jumps about the table's
// memory: what the coming entries need is fetched ahead.
void print_nodes(const std::vector<const sym_node*>& order, std::size_t begin, std::size_t end)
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
        print_symbol(*order[i]);
    }
}

// A stretch of the cross reference, formatted on a thread of its own into
// `text` from the page state it is known to start in.
struct print_part {
    std::size_t begin, end; // nodes of the walk
    int page_no, page_lines;
    std::string text;
};

constexpr std::size_t PART_BYTES = 1 << 21;

// A node prints one line per refs_per_line numbers, and at least one.
std::size_t lines_of(const sym_node& n)
{
    std::size_t per = std::size_t(settings.refs_per_line);
    return n.refs == 0 ? 1 : (n.refs + per - 1) / per;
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

// Cuts the walk into parts of about PART_BYTES each, with the page state
// each starts in.
std::vector<print_part> cut_parts(const std::vector<const sym_node*>& order)
{
    std::vector<std::uint32_t> lines(order.size()), refs(order.size());
    in_ranges(order.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            lines[i] = std::uint32_t(lines_of(*order[i]));
            refs[i] = order[i]->refs;
        }
    });
    std::vector<print_part> parts;
    std::size_t width = std::size_t(settings.token_width) + (settings.opt_concat ? 10 : 1) + 2;
    int pg = page_no, pl = page_lines;
    std::size_t bytes = PART_BYTES;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (bytes >= PART_BYTES) {
            if (!parts.empty()) parts.back().end = i;
            parts.push_back({i, order.size(), pg, pl, {}});
            bytes = 0;
        }
        bytes += lines[i] * width + 5 * refs[i];
        count_lines(pg, pl, lines[i]);
    }
    return parts;
}

void print_part_of(const std::vector<const sym_node*>& order, print_part& part,
                   const std::string& page_heading)
{
    heading = page_heading;
    page_no = part.page_no;
    page_lines = part.page_lines;
    last_name[0] = '\0';
    if (part.begin > 0) {
        std::size_t width = std::size_t(settings.token_width);
        std::memcpy(last_name, order[part.begin - 1]->ident->key + width, width);
        last_name[width] = '\0';
    }
    // The part may be printed on the thread that prints the whole table,
    // when no other can be had: its sink is that thread's again afterwards.
    std::string* sink = std::exchange(report_sink, &part.text);
    print_nodes(order, part.begin, part.end);
    report_sink = sink;
}

} // namespace

void print_tree(sym_tree& tree)
{
    std::vector<const sym_node*> order;
    tree_in_order(tree, order);
    unsigned threads = worker_count();
    // A large table straight to the report is formatted in parallel, a
    // round of parts at a time, each part starting where the last ended.
    if (report_sink || threads == 0 || order.size() < 10000) {
        print_nodes(order, 0, order.size());
        return;
    }
    std::vector<print_part> parts = cut_parts(order);
    const std::string page_heading = heading;
    for (std::size_t round = 0; round < parts.size(); round += threads) {
        std::size_t n = std::min<std::size_t>(threads, parts.size() - round);
        std::size_t done = run_parallel(
            n, [&](std::size_t i) { print_part_of(order, parts[round + i], page_heading); });
        // What a part that ran out of memory printed is kept, nothing after it.
        for (std::size_t i = 0; i < n && i <= done; ++i) {
            report_write_sunk(parts[round + i].text);
            std::string().swap(parts[round + i].text);
        }
        if (done < n) out_of_memory();
    }
    // Leave the counters and last_name as printing in one go would.
    const print_part& last = parts.back();
    page_no = last.page_no;
    page_lines = last.page_lines;
    for (std::size_t i = last.begin; i < last.end; ++i)
        count_lines(page_no, page_lines, lines_of(*order[i]));
    std::size_t width = std::size_t(settings.token_width);
    std::memcpy(last_name, order.back()->ident->key + width, width);
    last_name[width] = '\0';
}
