#include "symtab/symtab.h"

#include "input/input.h"
#include "run/run.h"
#include "scan/scan.h"
#include "symtab/pool.h"

#include <algorithm>
#include <cstring>

namespace {

// Line numbers per run: small runs for the many rare names, growing to
// what fits a pool piece for the common ones.
constexpr std::uint32_t FIRST_RUN = 2;
constexpr std::uint32_t LAST_RUN = (POOL_PIECE_MAX - sizeof(ref_entry)) / sizeof(int);

std::size_t token_width() { return std::size_t(settings.sym_len) + 2; }

std::uint64_t mix(std::uint64_t h, std::uint64_t w)
{
    h ^= w;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 31);
}

std::uint32_t hash_token(const char* p, std::size_t n)
{
    std::uint64_t h = 0;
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

bool same_token(const sym_node* n, const char* tok)
{
    std::size_t w = token_width();
    return std::memcmp(n->ident->key + w, tok, w) == 0;
}

bool same_token(const sym_ident* id, const char* tok)
{
    std::size_t w = token_width();
    return std::memcmp(id->key + w, tok, w) == 0;
}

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

sym_ident* carve_ident(sym_pool& p, std::uint32_t h)
{
    auto* id = static_cast<sym_ident*>(pool_alloc_from(p, sizeof(sym_ident)));
    char* key = static_cast<char*>(pool_alloc_from(p, 2 * token_width()));
    *id = {key, nullptr, nullptr, h};
    return id;
}

sym_ident* new_ident(sym_tree& tree, std::uint32_t h)
{
    std::size_t w = token_width();
    sym_ident* id = carve_ident(tree.ident_memory ? *tree.ident_memory : pool, h);
    make_sort_key(token, id->key);
    std::memcpy(id->key + w, token, w);
    tree.ident_list.push_back(id);
    return id;
}

void add_node(sym_ident* id, sym_node* node)
{
    node->ident = id;
    node->next = nullptr;
    if (id->last_node) id->last_node->next = node;
    else id->first_node = node;
    id->last_node = node;
}

sym_node* new_node(sym_tree& tree, std::uint32_t h)
{
    sym_ident* id = find_or_make(
        tree.idents, h, [](const sym_ident* e) { return same_token(e, token); },
        [&] { return new_ident(tree, h); });
    auto* node = static_cast<sym_node*>(pool_alloc(sizeof(sym_node)));
    *node = {id, nullptr, nullptr, nullptr, {}, h, 0};
    std::memcpy(node->file_tag, file_tag, 8);
    add_node(id, node);
    return node;
}

void new_ref(sym_node* node)
{
    ++node->refs;
    ref_entry* last = node->last_ref;
    if (last && last->count < last->cap) {
        last->lines()[last->count++] = line_no;
        return;
    }
    std::uint32_t cap = last ? std::min(2 * last->cap + 2, LAST_RUN) : FIRST_RUN;
    auto* r = static_cast<ref_entry*>(pool_alloc(sizeof(ref_entry) + cap * sizeof(int)));
    *r = {nullptr, 1, cap};
    r->lines()[0] = line_no;
    if (last) last->next = r;
    else node->first_ref = r;
    node->last_ref = r;
}

// Moves `node`, with its references, into `tree`: appended to the node of
// the same key when there is one, else adopted, and its identifier with it.
void merge_node(sym_tree& tree, sym_node* node, sym_ident* from)
{
    const char* tok = from->key + token_width();
    sym_node* have = find_or_make(
        tag_index(tree, node->file_tag), node->hash,
        [tok](const sym_node* e) { return same_token(e, tok); }, [node] { return node; });
    if (have != node) {
        have->last_ref->next = node->first_ref;
        have->last_ref = node->last_ref;
        have->refs += node->refs;
        return;
    }
    sym_ident* id = find_or_make(
        tree.idents, from->hash, [tok](const sym_ident* e) { return same_token(e, tok); },
        [&] {
            sym_ident* id = carve_ident(tree.ident_memory ? *tree.ident_memory : pool, from->hash);
            std::memcpy(id->key, from->key, 2 * token_width());
            tree.ident_list.push_back(id);
            return id;
        });
    add_node(id, node);
}

std::uint64_t big_endian(const char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

struct ident_rec {
    std::uint64_t prefix; // the first eight characters of the sort key
    const sym_ident* ident;
};

// The nodes of identifiers [from, to), already in key order: each
// identifier's nodes by file tag.
void gather_nodes(const ident_rec* from, const ident_rec* to, std::vector<const sym_node*>& out)
{
    struct node_rec {
        std::uint64_t tag;
        const sym_node* node;
    };
    std::vector<node_rec> nodes;
    for (const ident_rec* r = from; r < to; ++r) {
        const sym_node* first = r->ident->first_node;
        if (!first->next) {
            out.push_back(first);
            continue;
        }
        nodes.clear();
        for (const sym_node* n = first; n; n = n->next) nodes.push_back({big_endian(n->file_tag), n});
        std::sort(nodes.begin(), nodes.end(),
                  [](const node_rec& a, const node_rec& b) { return a.tag < b.tag; });
        for (const node_rec& n : nodes) out.push_back(n.node);
    }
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

void enter_token(sym_tree& tree)
{
    std::uint32_t h = hash_token(token, token_width());
    sym_node* node = find_or_make(
        tag_index(tree, file_tag), h, [](const sym_node* e) { return same_token(e, token); },
        [&] { return new_node(tree, h); });
    new_ref(node);
}

void tree_merge(sym_tree& into, sym_tree& from)
{
    for (sym_ident* id : from.ident_list) {
        sym_node* n = id->first_node;
        while (n) {
            sym_node* next = n->next;
            merge_node(into, n, id);
            n = next;
        }
    }
    tree_clear(from);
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
}

void tree_in_order(sym_tree& tree, std::vector<const sym_node*>& order_out)
{
    const std::size_t key_len = 2 * token_width();
    std::vector<ident_rec> idents;
    idents.reserve(tree.ident_list.size());
    for (const sym_ident* id : tree.ident_list) idents.push_back({big_endian(id->key), id});
    std::sort(idents.begin(), idents.end(), [key_len](const ident_rec& a, const ident_rec& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return std::memcmp(a.ident->key, b.ident->key, key_len) < 0;
    });

    // Following the identifiers to their nodes is a walk through memory
    // the size of the table: a large one is shared out among threads.
    std::size_t parts = idents.size() < 100000 ? 0 : worker_count();
    if (parts == 0) {
        order_out.clear();
        gather_nodes(idents.data(), idents.data() + idents.size(), order_out);
        return;
    }
    std::vector<std::vector<const sym_node*>> found(parts);
    std::size_t done = run_parallel(parts, [&](std::size_t i) {
        std::size_t from = idents.size() * i / parts, to = idents.size() * (i + 1) / parts;
        gather_nodes(idents.data() + from, idents.data() + to, found[i]);
    });
    if (done < parts) out_of_memory();
    std::size_t total = 0;
    for (const auto& f : found) total += f.size();
    order_out.clear();
    order_out.reserve(total);
    for (const auto& f : found) order_out.insert(order_out.end(), f.begin(), f.end());
}
