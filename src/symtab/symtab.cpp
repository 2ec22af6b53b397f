#include "symtab/symtab.h"

#include "run/parallel.h"
#include "run/settings.h"
#include "symtab/pool.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Line numbers per run: small runs for the many rare names, growing to
// what fits a pool piece for the common ones.
constexpr std::uint32_t FIRST_RUN = 2;
constexpr std::uint32_t LAST_RUN = (POOL_PIECE_MAX - sizeof(ref_entry)) / sizeof(int);

std::size_t token_width() { return std::size_t(settings.token_width); }

std::uint64_t mix(std::uint64_t h, std::uint64_t w)
{
    h ^= w;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 31);
}

// Chosen afresh for every run, so that no input can be made to crowd the
// indexes; the order of the report does not depend on it.
const std::uint64_t hash_seed = [] {
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) | rd();
}();

std::uint32_t hash_token(const char* p, std::size_t n)
{
    std::uint64_t h = hash_seed;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix(h, w);
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = mix(h, w);
    return std::uint32_t(h >> 32) ^ std::uint32_t(h);
}

template <typename T> void rehash(hash_index<T>& ix)
{
    std::vector<T*> old;
    old.swap(ix.slots);
    ix.slots.assign(old.empty() ? 64 : 2 * old.size(), nullptr);
    std::size_t mask = ix.slots.size() - 1;
    for (T* e : old) {
        if (!e) continue;
        std::size_t i = e->hash & mask;
        while (ix.slots[i]) i = (i + 1) & mask;
        ix.slots[i] = e;
    }
}

template <typename T, typename Same, typename Make>
T* find_or_make(hash_index<T>& ix, std::uint32_t h, Same same, Make make)
{
    if (2 * (ix.used + 1) > ix.slots.size()) rehash(ix);
    std::size_t mask = ix.slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        T* e = ix.slots[i];
        if (!e) {
            ++ix.used;
            return ix.slots[i] = make();
        }
        if (e->hash == h && same(e)) return e;
    }
}

// Tokens are short and of one width: compared a word at a time, inline.
bool equal_tokens(const char* a, const char* b)
{
    std::size_t n = token_width();
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; --n)
        if (*a++ != *b++) return false;
    return true;
}

bool same_token(const sym_ident* id, const char* tok)
{
    return equal_tokens(id->key + token_width(), tok);
}

bool same_token(const sym_node* n, const char* tok) { return same_token(n->ident, tok); }

// The index of the nodes of one file tag; the last one used is kept at hand.
hash_index<sym_node>& tag_index(sym_tree& tree, const char* tag_chars)
{
    std::uint64_t tag;
    std::memcpy(&tag, tag_chars, 8);
    if (!tree.tag_nodes || tag != tree.current_tag) {
        tree.tag_nodes = &tree.by_tag[tag];
        tree.current_tag = tag;
    }
    return *tree.tag_nodes;
}

// A new identifier for the key `key`, or, when it is null, for `token`.
sym_ident* carve_ident(sym_pool& p, std::uint32_t h, const char* key, const char* token)
{
    std::size_t w = token_width();
    auto* id = static_cast<sym_ident*>(pool_alloc_from(p, sizeof(sym_ident)));
    *id = {static_cast<char*>(pool_alloc_from(p, 2 * w)), h, 0};
    if (key) {
        std::memcpy(id->key, key, 2 * w);
    } else {
        make_sort_key(token, id->key);
        std::memcpy(id->key + w, token, w);
    }
    return id;
}

// While a file is read its identifiers are its own, close at hand; a
// combined run's files then share theirs (share_idents).
sym_ident* find_ident(sym_tree& tree, std::uint32_t h, const char* token)
{
    sym_pool& memory = tree.shared ? tree.scratch : pool;
    return find_or_make(
        tree.idents, h, [token](const sym_ident* e) { return same_token(e, token); },
        [&] {
            sym_ident* id = carve_ident(memory, h, nullptr, token);
            tree.ident_list.push_back(id);
            return id;
        });
}

sym_ident* shared_ident(ident_shards& shared, const sym_ident* local)
{
    const char* tok = local->key + token_width();
    // Common names come again in file after file: each thread keeps those
    // it met last at hand, and takes a shard's lock only for the others.
    struct recent_ident {
        std::uint32_t hash;
        sym_ident* ident;
    };
    struct recent_idents {
        std::uint64_t generation = 0;
        std::vector<recent_ident> slot;
    };
    thread_local recent_idents recent;
    if (recent.generation != shared.generation) {
        recent.slot.assign(1 << 14, {0, nullptr});
        recent.generation = shared.generation;
    }
    recent_ident& seen = recent.slot[local->hash & ((1 << 14) - 1)];
    if (seen.ident && seen.hash == local->hash && same_token(seen.ident, tok)) return seen.ident;
    ident_shards::shard& sh = shared.shards[local->hash >> 22];
    std::lock_guard<std::mutex> held(sh.lock);
    seen.hash = local->hash;
    return seen.ident = find_or_make(
               sh.index, local->hash, [tok](const sym_ident* e) { return same_token(e, tok); },
               [&] {
                   sym_ident* id = carve_ident(sh.memory, local->hash, local->key, nullptr);
                   sh.list.push_back(id);
                   return id;
               });
}

sym_node* new_node(sym_tree& tree, std::uint32_t h, const char* token, const char* tag)
{
    auto* node = static_cast<sym_node*>(pool_alloc(sizeof(sym_node)));
    *node = {find_ident(tree, h, token), nullptr, nullptr, {}, h, 0};
    std::memcpy(node->file_tag, tag, 8);
    tree.node_list.push_back(node);
    return node;
}

void new_ref(sym_node* node, int line)
{
    ++node->refs;
    ref_entry* last = node->last_ref;
    if (last && last->count < last->cap) {
        last->lines()[last->count++] = line;
        return;
    }
    std::uint32_t cap = last ? std::min(2 * last->cap + 2, LAST_RUN) : FIRST_RUN;
    auto* r = static_cast<ref_entry*>(pool_alloc(sizeof(ref_entry) + cap * sizeof(int)));
    *r = {nullptr, 1, cap};
    r->lines()[0] = line;
    if (last)
        last->next = r;
    else
        node->first_ref = r;
    node->last_ref = r;
}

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

void make_sort_key(const char* tok, char* out)
{
    std::size_t width = token_width();
    std::size_t n = 0;
    for (std::size_t i = 0; i < width; ++i) {
        char c = tok[i];
        if (c == '(' || c == ')') continue;
        out[n++] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    std::memset(out + n, ' ', width - n);
}

void enter_token(sym_tree& tree, const char* token, const char* tag, int line)
{
    std::uint32_t h = hash_token(token, token_width());
    sym_node* node = find_or_make(
        tag_index(tree, tag), h, [token](const sym_node* e) { return same_token(e, token); },
        [&] { return new_node(tree, h, token, tag); });
    new_ref(node, line);
}

void tree_merge(sym_tree& into, sym_tree& from)
{
    // A tag new to `into` brings its whole index: nothing to look up.
    std::vector<std::uint64_t> moved;
    for (auto& [tag, index] : from.by_tag)
        if (into.by_tag.try_emplace(tag, std::move(index)).second) moved.push_back(tag);
    for (sym_node* n : from.node_list) {
        std::uint64_t tag;
        std::memcpy(&tag, n->file_tag, 8);
        if (std::find(moved.begin(), moved.end(), tag) == moved.end()) {
            const char* tok = n->ident->key + token_width();
            sym_node* have = find_or_make(
                tag_index(into, n->file_tag), n->hash,
                [tok](const sym_node* e) { return same_token(e, tok); }, [n] { return n; });
            if (have != n) {
                have->last_ref->next = n->first_ref;
                have->last_ref = n->last_ref;
                have->refs += n->refs;
                continue;
            }
        }
        into.node_list.push_back(n);
    }
    tree_clear(from);
}

void tree_share_idents(sym_tree& tree)
{
    for (sym_node* n : tree.node_list) n->ident = shared_ident(*tree.shared, n->ident);
    tree.idents = {};
    tree.ident_list.clear();
    pool_release(tree.scratch);
}

void idents_reset(ident_shards& shared)
{
    for (ident_shards::shard& sh : shared.shards) {
        sh.index = {};
        sh.list.clear();
        pool_release(sh.memory);
    }
    shared.generation = ident_shards::next_generation();
}

void tree_take_idents(sym_tree& tree, ident_shards& from)
{
    for (ident_shards::shard& sh : from.shards) {
        tree.ident_list.insert(tree.ident_list.end(), sh.list.begin(), sh.list.end());
        std::vector<sym_ident*>().swap(sh.list);
        sh.index = {};
    }
}

void tree_seal(sym_tree& tree)
{
    tree.idents = {};
    tree.by_tag.clear();
    tree.tag_nodes = nullptr;
}

void tree_clear(sym_tree& tree)
{
    tree_seal(tree);
    tree.ident_list.clear();
    tree.node_list.clear();
}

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
