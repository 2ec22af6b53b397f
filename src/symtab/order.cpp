// The table's walk: every key's entries in key order, put in order once
// and in parallel when the table is large.
#include "run/base/parallel.h"
#include "symtab/lookup.h"
#include "symtab/symtab.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

std::uint64_t big_endian(const char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

template <typename T> void resize_or_fail(big_array<T>& a, std::size_t n)
{
    if (!big_resize(a, n)) out_of_memory();
}

// Parts a pass over a large array is shared out in: one per worker, at most
// MAX_PARTS (each part has counters for every identifier), one when the
// work is small or there are no workers.
std::size_t parts_for(std::size_t n)
{
    constexpr std::size_t MAX_PARTS = 8;
    std::size_t w = n < PARALLEL_MIN_ITEMS ? 0 : worker_count();
    return std::max<std::size_t>(1, std::min<std::size_t>(w, MAX_PARTS));
}

// Runs task(0) ... task(parts - 1), on threads of their own when more than
// one.
template <typename Task> void in_parts(std::size_t parts, Task task)
{
    if (parts == 1) {
        task(std::size_t(0));
        return;
    }
    if (run_parallel(parts, task) < parts) out_of_memory();
}

// A key's sixteen characters from `at` on, as two numbers that compare as
// the characters do; past the key's end, zeros, alike for every key.
struct key_part {
    std::uint64_t hi, lo;
};

key_part part_at(const char* key, std::size_t at, std::size_t key_len)
{
    char b[16] = {};
    std::memcpy(b, key + at, std::min<std::size_t>(16, key_len - at));
    return {big_endian(b), big_endian(b + 8)};
}

struct ident_rec {
    key_part part; // sixteen characters of the key, from the depth sorted on
    sym_ident* ident;
};

bool part_less(const ident_rec& a, const ident_rec& b)
{
    return a.part.hi != b.part.hi ? a.part.hi < b.part.hi : a.part.lo < b.part.lo;
}

bool part_same(const ident_rec& a, const ident_rec& b)
{
    return a.part.hi == b.part.hi && a.part.lo == b.part.lo;
}

// Sorts recs [begin, end), which agree on their keys' first `at`
// characters, by the rest of the keys: by sixteen characters at a time,
// those that agree on them sorted again by the next sixteen.  No compare
// goes back to the key itself.
void sort_keys(ident_rec* begin, ident_rec* end, std::size_t at, std::size_t key_len)
{
    std::sort(begin, end, part_less);
    if (at + 16 >= key_len) return;
    for (ident_rec* run = begin; run < end;) {
        ident_rec* stop = run + 1;
        while (stop < end && part_same(*stop, *run)) ++stop;
        if (stop - run > 1) {
            for (ident_rec* r = run; r < stop; ++r)
                r->part = part_at(r->ident->key, at + 16, key_len);
            sort_keys(run, stop, at + 16, key_len);
        }
        run = stop;
    }
}

// Gives every identifier its place in key order, and puts its token in
// that place of `tokens`.  The identifiers go to buckets by their keys'
// first two characters, and the buckets, cut into as many stretches as
// there are parts, are sorted each on its own.
void rank_idents(const std::vector<sym_ident*>& idents, big_array<const char*>& tokens)
{
    constexpr std::size_t BUCKETS = 1 << 16;
    const std::size_t key_len = 2 * token_width();
    const std::size_t n = idents.size();
    big_array<ident_rec> recs, sorted;
    resize_or_fail(recs, n);
    resize_or_fail(tokens, n);
    auto place = [&](const ident_rec& r, std::size_t i) {
        r.ident->rank = std::uint32_t(i);
        tokens[i] = token_of(r.ident);
    };
    in_ranges(n, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            if (i + 16 < e) __builtin_prefetch(idents[i + 16]);
            if (i + 8 < e) __builtin_prefetch(idents[i + 8]->key);
            recs[i] = {part_at(idents[i]->key, 0, key_len), idents[i]};
        }
    });
    // A table of one file is small: the buckets would cost it more than
    // they save, file after file.
    if (n < BUCKETS / 4) {
        sort_keys(recs.data(), recs.data() + n, 0, key_len);
        for (std::size_t i = 0; i < n; ++i) place(recs[i], i);
        return;
    }
    resize_or_fail(sorted, n);
    // Each part counts its stretch of the identifiers into buckets, then
    // puts them after those of the parts before it: the buckets keep the
    // identifiers' order, as one pass would.
    const std::size_t parts = parts_for(n);
    auto lo = [&](std::size_t p) { return n * p / parts; };
    auto bucket_of = [&](std::size_t i) { return std::size_t(recs[i].part.hi >> 48); };
    std::vector<std::vector<std::uint32_t>> next(parts);
    in_parts(parts, [&](std::size_t p) {
        next[p].assign(BUCKETS, 0);
        for (std::size_t i = lo(p); i < lo(p + 1); ++i) ++next[p][bucket_of(i)];
    });
    std::vector<std::size_t> bucket(BUCKETS + 1, 0);
    for (std::size_t k = 0, at = 0; k < BUCKETS; ++k) {
        bucket[k] = at;
        for (std::size_t p = 0; p < parts; ++p) {
            const std::uint32_t c = next[p][k];
            next[p][k] = std::uint32_t(at);
            at += c;
        }
    }
    bucket[BUCKETS] = n;
    in_parts(parts, [&](std::size_t p) {
        std::uint32_t* to = next[p].data();
        for (std::size_t i = lo(p); i < lo(p + 1); ++i) sorted[to[bucket_of(i)]++] = recs[i];
    });
    // Given back before the buckets are sorted: the walk's pages are being
    // faulted in meanwhile.
    big_release(recs.block);
    // Stretches of whole buckets, of about equal numbers of identifiers.
    std::vector<std::size_t> cut(parts + 1, BUCKETS);
    cut[0] = 0;
    for (std::size_t p = 1, k = 0; p < parts; ++p) {
        while (k < BUCKETS && bucket[k] < n * p / parts) ++k;
        cut[p] = k;
    }
    in_parts(parts, [&](std::size_t p) {
        for (std::size_t k = cut[p]; k < cut[p + 1]; ++k)
            if (bucket[k + 1] - bucket[k] > 1)
                sort_keys(sorted.data() + bucket[k], sorted.data() + bucket[k + 1], 0, key_len);
        // The identifiers lie at random in memory: each is fetched ahead.
        const std::size_t stop = bucket[cut[p + 1]];
        for (std::size_t i = bucket[cut[p]]; i < stop; ++i) {
            if (i + 16 < stop) __builtin_prefetch(sorted[i + 16].ident, 1);
            place(sorted[i], i);
        }
    });
}

// The files in tag order, those of one tag in their order; each file's tag
// as its place among the distinct tags, which go to walk.tags.
std::vector<std::size_t> files_by_tag(const sym_keys& keys, sym_walk& walk,
                                      std::vector<std::uint32_t>& tag_of)
{
    std::vector<std::size_t> files(keys.files.size());
    for (std::size_t f = 0; f < files.size(); ++f) files[f] = f;
    auto tag = [&](std::size_t f) { return big_endian(keys.files[f].file_tag); };
    std::stable_sort(files.begin(), files.end(),
                     [&](std::size_t x, std::size_t y) { return tag(x) < tag(y); });
    walk.tags.clear();
    walk.wide_tags.clear();
    tag_of.assign(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i == 0 || tag(files[i]) != tag(files[i - 1])) {
            walk.tags.emplace_back();
            std::memcpy(walk.tags.back().data(), keys.files[files[i]].file_tag, 8);
            walk.wide_tags.push_back(0);
        }
        if (keys.files[files[i]].wide_lines) walk.wide_tags.back() |= WIDE_LINES;
        if (keys.files[files[i]].marked_lines) walk.wide_tags.back() |= MARKED_LINES;
        tag_of[files[i]] = std::uint32_t(walk.tags.size() - 1);
    }
    return files;
}

const sym_entry* next_entry(const sym_entry* e)
{
    return reinterpret_cast<const sym_entry*>(reinterpret_cast<const std::uint64_t*>(e) +
                                              entry_words(e->count));
}

const sym_entry* first_entry(const sym_packed& f)
{
    return reinterpret_cast<const sym_entry*>(f.words);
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

// A stretch of the files in tag order that one part of the counting sort
// takes: files [begin, end) of that order, whose entries are [first, ...)
// of all.
struct file_stretch {
    std::size_t begin, end;
    std::size_t first;
};

std::vector<file_stretch> cut_files(const sym_keys& keys, const std::vector<std::size_t>& files,
                                    std::size_t total, std::size_t parts)
{
    std::vector<file_stretch> cut;
    std::size_t f = 0, seen = 0;
    for (std::size_t p = 0; p < parts; ++p) {
        file_stretch s{f, f, seen};
        const std::size_t goal = total * (p + 1) / parts;
        while (s.end < files.size() && (p + 1 == parts || seen < goal))
            seen += keys.files[files[s.end++]].entries;
        f = s.end;
        cut.push_back(s);
    }
    return cut;
}

// Turns the parts' counts of each identifier's entries and line numbers
// into the places the parts put them: identifier by identifier, part by
// part.  Done in stretches of identifiers, each first summed, then given
// its starting places.
void counts_to_places(std::vector<big_array<ident_end>>& count, std::size_t idents)
{
    const std::size_t parts = count.size();
    const std::size_t stretches = parts_for(idents);
    std::vector<ident_end> base(stretches + 1, ident_end{0, 0});
    auto lo = [&](std::size_t s) { return idents * s / stretches; };
    in_parts(stretches, [&](std::size_t s) {
        ident_end sum{0, 0};
        for (std::size_t r = lo(s); r < lo(s + 1); ++r)
            for (std::size_t p = 0; p < parts; ++p) {
                sum.places += count[p][r].places;
                sum.lines += count[p][r].lines;
            }
        base[s + 1] = sum;
    });
    for (std::size_t s = 1; s <= stretches; ++s) {
        base[s].places += base[s - 1].places;
        base[s].lines += base[s - 1].lines;
    }
    in_parts(stretches, [&](std::size_t s) {
        ident_end at = base[s];
        for (std::size_t r = lo(s); r < lo(s + 1); ++r)
            for (std::size_t p = 0; p < parts; ++p) {
                const ident_end c = count[p][r];
                count[p][r] = at;
                at.places += c.places;
                at.lines += c.lines;
            }
    });
}

// Copies the entry's line numbers to `to` as units of a tag that has
// `wide`; returns the units.
std::size_t lines_into(line_unit* to, const sym_entry* e, char wide)
{
    const int* from = e->lines();
    const std::uint32_t n = e->count;
    if (wide & WIDE_LINES) {
        std::memcpy(to, from, n * sizeof(int));
        return 2 * std::size_t(n);
    }
    if (wide & MARKED_LINES)
        for (std::uint32_t k = 0; k < n; ++k) to[k] = short_unit(from[k]);
    else
        for (std::uint32_t k = 0; k < n; ++k) to[k] = line_unit(from[k]);
    return n;
}

// The files' blocks of entries by address, for file_of().
void file_blocks(const sym_keys& keys, sym_walk& walk)
{
    walk.files.clear();
    for (const sym_packed& f : keys.files) walk.files.push_back({f.words, f.file});
    if (walk.files.size() > 1)
        std::sort(walk.files.begin(), walk.files.end(),
                  [](const file_words& a, const file_words& b) {
                      return std::less<const std::uint64_t*>()(a.begin, b.begin);
                  });
}

} // namespace

std::uint32_t file_of(const sym_walk& walk, const sym_entry* entry)
{
    const auto* at = reinterpret_cast<const std::uint64_t*>(entry);
    auto after = std::upper_bound(walk.files.begin(), walk.files.end(), at,
                                  [](const std::uint64_t* p, const file_words& f) {
                                      return std::less<const std::uint64_t*>()(p, f.begin);
                                  });
    return after == walk.files.begin() ? 0 : after[-1].file;
}

// Writes to every page of `a`, so that none is faulted in later.
template <typename T> void touch_pages(big_array<T>& a)
{
    constexpr std::size_t PAGE = 4096;
    auto* p = reinterpret_cast<volatile char*>(a.data());
    for (std::size_t at = 0, bytes = a.size() * sizeof(T); at < bytes; at += PAGE) p[at] = 0;
}

// Tasks waited for however the work that started them ends: running out
// of memory in a task ends it early.
struct tasks_waited {
    task_group g;
    ~tasks_waited() { wait_tasks(g); }
};

void keys_in_order(const sym_keys& keys, sym_walk& walk)
{
    walk_order& order = walk.order;
    std::size_t total = 0, units = 0;
    for (const sym_packed& f : keys.files) {
        total += f.entries;
        units += f.refs * 2; // at most
    }
    constexpr std::size_t MOST = std::numeric_limits<std::uint32_t>::max();
    if (total >= MOST || units >= MOST) out_of_memory();
    // The walk's pages are faulted in on a thread of their own while the
    // identifiers are ranked and their entries counted, which leave
    // processors idle in turns: the put, which writes them at random,
    // finds them in place.  The line numbers' are left to the put: faulted
    // in ahead as well, they slow the rank and the count more.
    resize_or_fail(order, total);
    std::vector<std::uint32_t> tag_of;
    std::vector<std::size_t> files = files_by_tag(keys, walk, tag_of);
    // Line units of a file's numbers: as many as its tag gives them.
    auto units_of = [&](std::size_t f) { return units_per_line(walk.wide_tags[tag_of[f]]); };
    units = 0;
    for (std::size_t f = 0; f < keys.files.size(); ++f) units += keys.files[f].refs * units_of(f);
    resize_or_fail(walk.lines, units);
    tasks_waited touching;
    if (parts_for(total) > 1) start_tasks(touching.g, 1, [&](std::size_t) { touch_pages(order); });
    rank_idents(keys.idents, walk.tokens);
    // Taken tag by tag, the files of one tag in their order, the entries
    // go to their identifier's place by a counting sort, which keeps that
    // order: each identifier's keys come out in key order.  Each part of
    // it takes a stretch of the files, and puts their entries after those
    // of the stretches before.
    file_blocks(keys, walk);
    const std::size_t idents = keys.idents.size();
    const std::size_t parts = parts_for(total);
    const std::vector<file_stretch> cut = cut_files(keys, files, total, parts);
    big_array<std::uint32_t> rank_of;
    resize_or_fail(rank_of, total);
    std::vector<big_array<ident_end>> count(parts);
    // Each entry's identifier is fetched a few entries ahead of its use.
    in_parts(parts, [&](std::size_t p) {
        big_array<ident_end>& c = count[p];
        resize_or_fail(c, idents);
        std::memset(c.data(), 0, idents * sizeof(ident_end));
        std::size_t i = cut[p].first;
        for (std::size_t k = cut[p].begin; k < cut[p].end; ++k) {
            const sym_packed& f = keys.files[files[k]];
            const std::uint32_t per = std::uint32_t(units_of(files[k]));
            const sym_entry* ahead = first_entry(f);
            const std::size_t lead = std::min<std::size_t>(24, f.entries);
            for (std::size_t j = 0; j < lead; ++j, ahead = next_entry(ahead))
                __builtin_prefetch(ahead->ident);
            const sym_entry* e = first_entry(f);
            for (std::size_t j = 0; j < f.entries; ++j, e = next_entry(e), ++i) {
                if (j + lead < f.entries) {
                    __builtin_prefetch(ahead->ident);
                    ahead = next_entry(ahead);
                }
                const std::uint32_t r = e->ident->rank;
                rank_of[i] = r;
                ++c[r].places;
                c[r].lines += e->count * per;
            }
        }
    });
    counts_to_places(count, idents);
    wait_tasks(touching.g);
    line_unit* const lines = walk.lines.data();
    in_parts(parts, [&](std::size_t p) {
        ident_end* next = count[p].data();
        const std::size_t end = p + 1 < parts ? cut[p + 1].first : total;
        std::size_t i = cut[p].first;
        for (std::size_t k = cut[p].begin; k < cut[p].end; ++k) {
            const sym_packed& f = keys.files[files[k]];
            const std::uint32_t tag = tag_of[files[k]];
            const char wide = walk.wide_tags[tag];
            const sym_entry* e = first_entry(f);
            for (std::size_t left = f.entries; left > 0; --left, e = next_entry(e), ++i) {
                // The places and line numbers written lie at random in large
                // arrays: each is fetched ahead, its counter first.
                if (i + 32 < end) __builtin_prefetch(&next[rank_of[i + 32]], 1);
                if (i + 16 < end) {
                    const ident_end& to = next[rank_of[i + 16]];
                    __builtin_prefetch(&order[to.places], 1);
                    __builtin_prefetch(lines + to.lines, 1);
                }
                ident_end& to = next[rank_of[i]];
                order[to.places++] = {e, e->count, tag};
                to.lines += std::uint32_t(lines_into(lines + to.lines, e, wide));
            }
        }
    });
    // The last part's places have come to the ends of the identifiers'
    // entries and line numbers.
    big_release(rank_of.block);
    std::swap(walk.ident_ends.block, count[parts - 1].block);
    walk.ident_ends.n = idents;
    const ident_end* ends = walk.ident_ends.data();
    in_ranges(idents, [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r)
            join_keys(order.data() + (r ? ends[r - 1].places : 0), order.data() + ends[r].places);
    });
}

void walk_release(sym_walk& walk)
{
    big_release(walk.order.block);
    walk.order.n = 0;
    big_release(walk.lines.block);
    walk.lines.n = 0;
}
