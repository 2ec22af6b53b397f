// The table's walk: every key's entries in key order, put in order once
// and in parallel when the table is large.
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

// The files in tag order, those of one tag in their order; each file's tag
// as its place among the distinct tags, which go to keys.tags.
std::vector<std::size_t> files_by_tag(sym_keys& keys, std::vector<std::uint32_t>& tag_of)
{
    std::vector<std::size_t> files(keys.files.size());
    for (std::size_t f = 0; f < files.size(); ++f) files[f] = f;
    auto tag = [&](std::size_t f) { return big_endian(keys.files[f].file_tag); };
    std::stable_sort(files.begin(), files.end(),
                     [&](std::size_t x, std::size_t y) { return tag(x) < tag(y); });
    keys.tags.clear();
    keys.wide_tags.clear();
    tag_of.assign(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i == 0 || tag(files[i]) != tag(files[i - 1])) {
            keys.tags.emplace_back();
            std::memcpy(keys.tags.back().data(), keys.files[files[i]].file_tag, 8);
            keys.wide_tags.push_back(0);
        }
        if (keys.files[files[i]].wide_lines) keys.wide_tags.back() = 1;
        tag_of[files[i]] = std::uint32_t(keys.tags.size() - 1);
    }
    return files;
}

std::vector<const sym_entry*> every_entry(const sym_keys& keys,
                                          const std::vector<std::size_t>& files)
{
    std::size_t n = 0;
    for (const sym_packed& f : keys.files) n += f.entries;
    std::vector<const sym_entry*> all;
    all.reserve(n);
    for (std::size_t f : files) {
        const std::uint64_t* w = keys.files[f].words.get();
        for (std::size_t i = 0; i < keys.files[f].entries; ++i) {
            auto* e = reinterpret_cast<const sym_entry*>(w);
            all.push_back(e);
            w += entry_words(e->count);
        }
    }
    return all;
}

// The entries of one identifier, in key order: those of one tag make one
// key, whose first place is given the key's number of line numbers.
void join_keys(walk_item* begin, walk_item* end)
{
    // An identifier may have no entries left: one met only in a reading
    // that was done again after an open comment.
    if (begin == end) return;
    walk_item* key = begin;
    for (walk_item* w = begin + 1; w < end; ++w) {
        if (w->tag != key->tag) {
            key = w;
            continue;
        }
        key->key_refs += w->key_refs;
        w->key_refs = 0;
    }
}

} // namespace

void keys_in_order(sym_keys& keys, std::vector<walk_item>& order)
{
    rank_idents(keys.idents);
    // Taken tag by tag, the files of one tag in their order, the entries
    // go to their identifier's place by a counting sort, which keeps that
    // order: each identifier's keys come out in key order.
    std::vector<std::uint32_t> tag_of;
    std::vector<std::size_t> files = files_by_tag(keys, tag_of);
    std::vector<const sym_entry*> all = every_entry(keys, files);
    std::vector<std::uint32_t> rank_of(all.size());
    in_ranges(all.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            if (i + 16 < e) __builtin_prefetch(all[i + 16]->ident);
            rank_of[i] = all[i]->ident->rank;
        }
    });
    std::vector<std::size_t> start(keys.idents.size() + 1, 0);
    for (std::uint32_t r : rank_of) ++start[r + 1];
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    order.assign(all.size(), {nullptr, 0, 0});
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        const std::size_t n = all.size();
        std::size_t i = 0;
        for (std::size_t f : files)
            for (std::size_t k = 0; k < keys.files[f].entries; ++k, ++i) {
                // The places written lie at random in large arrays: each is
                // fetched ahead, its counter first.
                if (i + 32 < n) __builtin_prefetch(&next[rank_of[i + 32]], 1);
                if (i + 16 < n) __builtin_prefetch(&order[next[rank_of[i + 16]]], 1);
                order[next[rank_of[i]]++] = {all[i], all[i]->count, tag_of[f]};
            }
    }
    std::vector<const sym_entry*>().swap(all);
    std::vector<std::uint32_t>().swap(rank_of);
    in_ranges(keys.idents.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r)
            join_keys(order.data() + start[r], order.data() + start[r + 1]);
    });
}
