// The table's walk: every node in key order, put in order once and in
// parallel when the table is large.
#include "run/parallel.h"
#include "symtab/lookup.h"
#include "symtab/symtab.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::uint64_t big_endian(const char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Sorts `v`: in parts on threads of their own when it is large, the sorted
// parts then merged pairwise.
template <typename T, typename Less> void sort_shared(std::vector<T>& v, Less less)
{
    std::size_t parts = v.size() < 200000 ? 0 : worker_count();
    if (parts < 2) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    std::vector<std::size_t> cut(parts + 1);
    for (std::size_t i = 0; i <= parts; ++i) cut[i] = v.size() * i / parts;
    auto at = [&](std::size_t i) { return v.begin() + std::ptrdiff_t(cut[i]); };
    if (run_parallel(parts, [&](std::size_t i) { std::sort(at(i), at(i + 1), less); }) < parts)
        out_of_memory();
    std::vector<T> tmp(v.size());
    for (std::size_t width = 1; width < parts; width *= 2) {
        std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
        auto merge_pair = [&](std::size_t k) {
            std::size_t lo = 2 * k * width, mid = std::min(lo + width, parts),
                        hi = std::min(lo + 2 * width, parts);
            std::merge(at(lo), at(mid), at(mid), at(hi), tmp.begin() + std::ptrdiff_t(cut[lo]),
                       less);
        };
        if (run_parallel(pairs, merge_pair) < pairs) out_of_memory();
        v.swap(tmp); // runs of 2 * width parts are sorted now
    }
}

// Gives every identifier its place in key order.
void rank_idents(std::vector<sym_ident*>& idents)
{
    struct ident_rec {
        std::uint64_t prefix[2]; // the first sixteen characters of the key
        sym_ident* ident;
    };
    const std::size_t key_len = 2 * token_width();
    std::vector<ident_rec> recs(idents.size());
    in_ranges(idents.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            recs[i] = {{big_endian(idents[i]->key), big_endian(idents[i]->key + 8)}, idents[i]};
    });
    sort_shared(recs, [key_len](const ident_rec& a, const ident_rec& b) {
        if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
        if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
        return std::memcmp(a.ident->key + 16, b.ident->key + 16, key_len - 16) < 0;
    });
    in_ranges(recs.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) recs[i].ident->rank = std::uint32_t(i);
    });
}

} // namespace

void tree_in_order(sym_tree& tree, std::vector<const sym_node*>& order)
{
    rank_idents(tree.ident_list);
    // Nodes go to their identifier's place (a counting sort), then each
    // identifier's nodes are put in file tag order.
    const std::vector<sym_node*>& nodes = tree.node_list;
    std::vector<std::uint32_t> rank_of(nodes.size());
    in_ranges(nodes.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) rank_of[i] = nodes[i]->ident->rank;
    });
    std::vector<std::size_t> start(tree.ident_list.size() + 1, 0);
    for (std::uint32_t r : rank_of) ++start[r + 1];
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    order.assign(nodes.size(), nullptr);
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < nodes.size(); ++i) order[next[rank_of[i]]++] = nodes[i];
    in_ranges(tree.ident_list.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r)
            if (start[r + 1] - start[r] > 1)
                std::sort(order.begin() + std::ptrdiff_t(start[r]),
                          order.begin() + std::ptrdiff_t(start[r + 1]),
                          [](const sym_node* x, const sym_node* y) {
                              return std::memcmp(x->file_tag, y->file_tag, 8) < 0;
                          });
    });
}
