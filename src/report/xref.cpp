// Cross-reference lines: one entry per symbol, in key order.
#include "input/input.h"
#include "report/report.h"
#include "run/run.h"
#include "symtab/symtab.h"

#include <cstring>

thread_local char last_name[34];

namespace {

const char blanks[34] = "                                 ";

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
    std::size_t width = std::size_t(settings.sym_len) + 2;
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
                put_line();
                k = 0;
                start_line(blanks, node.file_tag, width);
            }
            ++k;
            line_buf.append(num, std::size_t(format_num(num, r->lines()[i], 5) - num));
        }
    }
    put_line();
}

} // namespace

void print_tree(sym_tree& tree) { tree_walk(tree, print_symbol); }
