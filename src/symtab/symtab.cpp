// The symbol table proper: tokens hashed and entered, one node per key
// with its line numbers, packed when the table is done, and cleared.
#include "symtab/symtab.h"

#include "run/base/settings.h"
#include "symtab/lookup.h"
#include "symtab/pool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

namespace {

// Line numbers per run: small runs for the many rare names, growing to
// what fits a pool piece for the common ones.
constexpr std::uint32_t FIRST_RUN = 2;
constexpr std::uint32_t LAST_RUN = (POOL_PIECE_MAX - sizeof(ref_entry)) / sizeof(int);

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

// Per word of a token, a seed of the run's and an odd multiplier.
const auto word_seed = [] {
    std::array<std::uint64_t, 8> s{};
    std::uint64_t x = hash_seed;
    for (std::uint64_t& v : s) v = x = mix(x, 0x632be59bd9b4e019ull);
    return s;
}();

constexpr std::uint64_t word_mul[8] = {
    0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0xd6e8feb86659fd93ull,
    0xff51afd7ed558ccdull, 0xc4ceb9fe1a85ec53ull, 0x94d049bb133111ebull, 0xbf58476d1ce4e5b9ull};

// The sum of a token's words' products, mixed: the high half of a product
// depends on every bit below it.
std::uint32_t finish_hash(std::uint64_t h)
{
    return std::uint32_t(((h ^ (h >> 29)) * 0x9e3779b97f4a7c15ull) >> 32);
}

// A token of two words (the last ending with the token): most tokens.
std::uint32_t hash_two_words(std::uint64_t first, std::uint64_t last)
{
    std::uint64_t h = hash_seed;
    h += (first ^ word_seed[0]) * word_mul[0];
    h += (last ^ word_seed[1]) * word_mul[1];
    return finish_hash(h);
}

std::uint32_t hash_token(const char* p, std::size_t n)
{
    std::uint64_t h = hash_seed;
    std::uint64_t w = 0;
    if (n < 8) {
        std::memcpy(&w, p, n);
        h = mix(h, w);
    } else {
        // Whole words, the last one ending with the token (overlapping the
        // one before it): no copy of a varying length.  Each word is
        // multiplied on its own and the products summed, so that the
        // multiplies do not wait on one another; one mix ends it.
        const char* last = p + n - 8;
        std::size_t k = 0;
        if (n <= 16) return hash_two_words(word_at(p), word_at(last));
        // Up to eight words the seeds and multipliers are not taken again
        // from the first: the count needs no wrap.
        if (n <= 8 * word_seed.size())
            for (; p < last; p += 8, ++k) h += (word_at(p) ^ word_seed[k]) * word_mul[k];
        else
            for (; p < last; p += 8, k = (k + 1) & 7)
                h += (word_at(p) ^ word_seed[k]) * word_mul[k];
        h += (word_at(last) ^ word_seed[k]) * word_mul[k];
        return finish_hash(h);
    }
    return std::uint32_t(h >> 32) ^ std::uint32_t(h);
}

// The index of the nodes of one file tag; the last one used is kept at hand.
hash_index<sym_node>& tag_index(sym_tree& tree, const char* tag_chars)
{
    std::uint64_t tag;
    std::memcpy(&tag, tag_chars, 8);
    if (tree.current_index && tag == tree.current_tag) return *tree.current_index;
    std::size_t i = 0;
    while (i < tree.tags_used && tree.by_tag[i].tag != tag) ++i;
    if (i == tree.tags_used) {
        if (i == tree.by_tag.size()) tree.by_tag.emplace_back();
        tree.by_tag[i].tag = tag;
        ++tree.tags_used;
    }
    tree.current_index = &tree.by_tag[i].index;
    tree.current_tag = tag;
    return *tree.current_index;
}

// After the index of the current tag was chosen or grew.
void set_quick(sym_tree& tree)
{
    std::vector<hash_slot<sym_node>>& slots = tree.current_index->slots;
    tree.quick_slots = token_width() <= 16 && !slots.empty() ? slots.data() : nullptr;
    tree.quick_mask = slots.size() - 1;
}

sym_ident* new_ident(sym_tree& tree, const char* token)
{
    sym_ident* id = carve_ident(tree.memory);
    make_sort_key(token, id->key);
    copy_token(id->key + token_width(), token);
    tree.ident_list.push_back(id);
    return id;
}

// A file's identifiers are its own.  Its nodes of one tag are of distinct
// tokens, so that each has an identifier of its own; only nodes of several
// tags need an index to share them.
void find_own_idents(sym_tree& tree)
{
    bool one_tag = tree.tags_used == 1;
    for (sym_node* n : tree.node_list) {
        const char* token = n->token();
        n->ident = one_tag ? new_ident(tree, token)
                           : find_or_make(
                                 tree.idents, n->hash,
                                 [token](const sym_ident* e) { return same_token(e, token); },
                                 [&] { return new_ident(tree, token); });
    }
}

// A new node, with its first run of line numbers: the common way of
// enter_token then need not test for a node without one.
sym_node* new_node(sym_tree& tree, std::uint32_t h, const char* token, const char* tag)
{
    auto* node = static_cast<sym_node*>(pool_alloc(tree.memory, sizeof(sym_node) + token_width()));
    auto* r = static_cast<ref_entry*>(
        pool_alloc(tree.memory, sizeof(ref_entry) + FIRST_RUN * sizeof(int)));
    *r = {nullptr, 0, FIRST_RUN};
    *node = {nullptr, r, r, {}, 0, h};
    std::memcpy(node->file_tag, tag, 8);
    copy_token(node->token(), token);
    tree.node_list.push_back(node);
    return node;
}

// An index emptied for the next file keeps its room, unless a large file
// left it much larger than most files need.
template <typename T> void empty_index(hash_index<T>& ix)
{
    constexpr std::size_t KEPT = 8192;
    if (ix.slots.size() > KEPT)
        std::vector<hash_slot<T>>(KEPT, {0, nullptr}).swap(ix.slots);
    else
        std::fill(ix.slots.begin(), ix.slots.end(), hash_slot<T>{0, nullptr});
    ix.used = 0;
}

// The index of a table's one tag, emptied: the room a larger file left is
// not cleared slot by slot, only the slots of the table's nodes are.  An
// index far larger than its file needed is made smaller: the next file,
// most often one of a like size, then finds its tokens on fewer cache
// lines.
void empty_nodes(hash_index<sym_node>& ix, const std::vector<sym_node*>& nodes)
{
    if (ix.slots.size() > 32 * ix.used && ix.slots.size() > 256) {
        std::size_t size = 64;
        while (size < 4 * ix.used) size *= 2;
        ix.slots.assign(size, {0, nullptr});
        ix.used = 0;
        return;
    }
    if (ix.slots.size() > 8 * ix.used) {
        std::size_t mask = ix.slots.size() - 1;
        for (const sym_node* n : nodes) {
            std::size_t i = n->hash & mask;
            while (ix.slots[i].entry != n) i = (i + 1) & mask;
            ix.slots[i] = {0, nullptr};
        }
        ix.used = 0;
        return;
    }
    empty_index(ix);
}

// A node's line in a new run, after its last, which is full.
[[gnu::noinline]] int* new_run(sym_tree& tree, sym_node* node, int line)
{
    ref_entry* last = node->last_ref;
    std::uint32_t cap = std::min(2 * last->cap + 2, LAST_RUN);
    auto* r =
        static_cast<ref_entry*>(pool_alloc(tree.memory, sizeof(ref_entry) + cap * sizeof(int)));
    *r = {nullptr, 1, cap};
    r->lines()[0] = line;
    last->next = r;
    node->last_ref = r;
    ++node->refs;
    return r->lines();
}

[[gnu::always_inline]] inline int* new_ref(sym_tree& tree, sym_node* node, int line)
{
    ref_entry* last = node->last_ref;
    if (last->count == last->cap) return new_run(tree, node, line);
    ++node->refs;
    int* at = &last->lines()[last->count++];
    *at = line;
    return at;
}

// Every way of enter_token but its common one: a token new to the file's
// tag, a tag other than the last one's, a token of more than two words.
[[gnu::noinline]] int* enter_any(sym_tree& tree, const char* token, const char* tag, int line)
{
    std::uint32_t h = hash_token(token, token_width());
    sym_node* node = find_or_make(
        tag_index(tree, tag), h, [token](const sym_node* e) { return same_token(e, token); },
        [&] { return new_node(tree, h, token, tag); });
    set_quick(tree);
    return new_ref(tree, node, line);
}

// Copies a node's line numbers to `to`; returns the end.  With -m it also
// tells whether any is marked.
int* copy_lines(const sym_node* n, int* to, bool& marked)
{
    int any = 0;
    for (const ref_entry* r = n->first_ref; r; r = r->next) {
        const int* from = r->lines();
        if (settings.opt_modern)
            for (std::uint32_t i = 0; i < r->count; ++i) any |= from[i];
        // Most names of a file have a line or two: no call for those.
        if (r->count <= FIRST_RUN) {
            to[0] = from[0];
            if (r->count == 2) to[1] = from[1];
        } else {
            std::memcpy(to, from, r->count * sizeof(int));
        }
        to += r->count;
    }
    marked = any < 0;
    return to;
}

// A number of the entry takes more than five columns: one of 10000 or
// more, or a marked one of 1000 or more ("*" and four digits).
bool wide_entry(const sym_entry* e, const int* end, bool marked)
{
    if (e->count == 0) return false;
    if (!settings.opt_modern) return end[-1] >= 10000 || e->first_line < 0;
    // A file's line numbers only grow: its entry's last is its largest.
    const int last = line_of(end[-1]);
    return last >= 10000 || (marked && last >= 1000);
}

// Packs the nodes of `tag` into `arena`; with `only`, every node is of it.
void pack_tag(const sym_tree& tree, std::uint64_t tag, bool only, word_arena& arena,
              sym_packed& out)
{
    auto of_tag = [&](const sym_node* n) { return only || std::memcmp(n->file_tag, &tag, 8) == 0; };
    std::size_t words = 0;
    for (const sym_node* n : tree.node_list)
        if (of_tag(n)) {
            words += entry_words(n->refs);
            ++out.entries;
            out.refs += n->refs;
        }
    out.words = arena_words(arena, words);
    std::memcpy(out.file_tag, &tag, 8);
    std::uint64_t* w = out.words;
    for (const sym_node* n : tree.node_list) {
        if (!of_tag(n)) continue;
        auto* e = reinterpret_cast<sym_entry*>(w);
        e->ident = n->ident;
        e->count = n->refs;
        bool marked = false;
        const int* end = copy_lines(n, &e->first_line, marked);
        if (wide_entry(e, end, marked)) out.wide_lines = true;
        if (marked) out.marked_lines = true;
        w += entry_words(n->refs);
    }
}

} // namespace

namespace {

constexpr std::uint64_t each_byte(unsigned c) { return 0x0101010101010101ull * c; }

// Eight characters of a token at once: capitals made small, "(" and ")"
// made blanks, every other byte (those of 128 and more among them) kept.
std::uint64_t sort_word(std::uint64_t w)
{
    constexpr std::uint64_t high = each_byte(0x80);
    const std::uint64_t low7 = w & ~high;
    // The high bit of each byte: its low seven bits are 'A' or more, are
    // more than 'Z'; no sum carries into the next byte.
    const std::uint64_t from_a = low7 + each_byte(0x80 - 'A');
    const std::uint64_t past_z = low7 + each_byte(0x80 - 'Z' - 1);
    w |= (from_a & ~past_z & ~w & high) >> 2;
    // "(" and ")" differ in their lowest bit only: the bytes that are
    // either become zero, found without a false match.
    const std::uint64_t y = (w ^ each_byte('(')) & ~each_byte(1);
    const std::uint64_t paren = (~(((y & ~high) + ~high) | y) & high) >> 7;
    return (w & ~(paren * 0xff)) | (paren * ' ');
}

} // namespace

// A token's "()" follows its characters and only blanks follow it, so that
// the key with the "()" left out and blanks after it is the token with
// blanks in its place.
void make_sort_key(const char* tok, char* out)
{
    const std::size_t width = token_width();
    std::size_t i = 0;
    for (; i + 8 <= width; i += 8) {
        const std::uint64_t w = sort_word(word_at(tok + i));
        std::memcpy(out + i, &w, 8);
    }
    if (i < width) {
        const std::uint64_t w = sort_word(word_at(tok + width - 8));
        std::memcpy(out + width - 8, &w, 8);
    }
}

namespace {

// A token of two words new to the last tag's index, whose probe ended at
// its empty slot i: the node goes there, unless the index is to grow.
[[gnu::noinline]] int* enter_new(sym_tree& tree, std::uint32_t h, std::size_t i, const char* token,
                                 const char* tag, int line)
{
    hash_index<sym_node>& ix = *tree.current_index;
    if (2 * (ix.used + 1) > ix.slots.size()) return enter_any(tree, token, tag, line);
    sym_node* node = new_node(tree, h, token, tag);
    tree.quick_slots[i] = {h, node};
    ++ix.used;
    return new_ref(tree, node, line);
}

} // namespace

// The common way, a token of two words met before under the tag of the
// last one, is short and makes no call: every other way is a tail call,
// so that it keeps few registers.  The index of the last tag has room
// once a token is entered in it.
int* enter_token(sym_tree& tree, const char* token, const char* tag, int line)
{
    std::uint64_t t;
    std::memcpy(&t, tag, 8);
    const hash_slot<sym_node>* const slots = tree.quick_slots;
    if (!slots || t != tree.current_tag) return enter_any(tree, token, tag, line);
    const std::size_t n = token_width();
    const std::uint64_t first = word_at(token), last = word_at(token + n - 8);
    const std::uint32_t h = hash_two_words(first, last);
    const std::size_t mask = tree.quick_mask;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const hash_slot<sym_node>& s = slots[i];
        if (!s.entry) return enter_new(tree, h, i, token, tag, line);
        const char* tok = s.entry->token();
        if (s.hash == h && word_at(tok) == first && word_at(tok + n - 8) == last)
            return new_ref(tree, s.entry, line);
    }
}

void tree_pack(sym_tree& tree, std::vector<sym_packed>& out)
{
    if (tree.shared)
        find_shared_idents(*tree.shared, tree.node_list);
    else
        find_own_idents(tree);
    // A file's table holds one tag; the tags of any other are packed apart,
    // in the order they were first entered, as their first nodes were.
    const bool one_tag = tree.tags_used == 1;
    word_arena& arena = tree.shared ? shared_packs(*tree.shared) : tree.packs;
    for (std::size_t i = 0; i < tree.tags_used; ++i)
        pack_tag(tree, tree.by_tag[i].tag, one_tag, arena, out.emplace_back());
}

void tree_clear(sym_tree& tree)
{
    empty_index(tree.idents);
    if (tree.tags_used == 1)
        empty_nodes(tree.by_tag[0].index, tree.node_list);
    else
        for (std::size_t i = 0; i < tree.tags_used; ++i) empty_index(tree.by_tag[i].index);
    tree.tags_used = 0;
    tree.current_index = nullptr;
    tree.quick_slots = nullptr;
    tree.ident_list.clear();
    tree.node_list.clear();
    pool_clear(tree.memory);
    arena_clear(tree.packs);
}

void tree_release(sym_tree& tree)
{
    tree.idents = {};
    tree.by_tag = {};
    tree.tags_used = 0;
    tree.current_index = nullptr;
    tree.quick_slots = nullptr;
    std::vector<sym_ident*>().swap(tree.ident_list);
    std::vector<sym_node*>().swap(tree.node_list);
    pool_reset(tree.memory);
    arena_reset(tree.packs);
}
