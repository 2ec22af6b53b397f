// What the table's files share: finding entries in a hash index, and
// comparing and carving identifiers.  Private to symtab/; it holds no state.
#pragma once

#include "run/base/settings.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// At least a word: sym_len is 8 or more.
inline std::size_t token_width() { return std::size_t(settings.token_width); }

template <typename T> void rehash(hash_index<T>& ix)
{
    std::vector<hash_slot<T>> old;
    old.swap(ix.slots);
    ix.slots.assign(old.empty() ? 64 : 2 * old.size(), {0, nullptr});
    std::size_t mask = ix.slots.size() - 1;
    for (const hash_slot<T>& s : old) {
        if (!s.entry) continue;
        std::size_t i = s.hash & mask;
        while (ix.slots[i].entry) i = (i + 1) & mask;
        ix.slots[i] = s;
    }
}

template <typename T, typename Same, typename Make>
T* find_or_make(hash_index<T>& ix, std::uint32_t h, Same same, Make make)
{
    if (2 * (ix.used + 1) > ix.slots.size()) rehash(ix);
    std::size_t mask = ix.slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        hash_slot<T>& s = ix.slots[i];
        if (!s.entry) {
            ++ix.used;
            T* e = make();
            s = {h, e};
            return e;
        }
        if (s.hash == h && same(s.entry)) return s.entry;
    }
}

inline std::uint64_t word_at(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Tokens are short and of one width, at least a word: compared a word at
// a time, inline, the last word ending with the token (overlapping the one
// before it).  Tokens that hash alike are mostly the same: no early way out.
// Up to five words (31 characters and "()") without a loop; the characters
// after the fourth word of a longer token one at a time.
[[gnu::noinline]] inline bool equal_tail(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 32; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

inline bool equal_tokens(const char* a, const char* b)
{
    const std::size_t n = token_width();
    std::uint64_t differ = (word_at(a) ^ word_at(b)) | (word_at(a + n - 8) ^ word_at(b + n - 8));
    if (n > 16) {
        differ |= word_at(a + 8) ^ word_at(b + 8);
        if (n > 24) differ |= word_at(a + 16) ^ word_at(b + 16);
        if (n > 32) differ |= word_at(a + 24) ^ word_at(b + 24);
        if (n > 40) return differ == 0 && equal_tail(a, b, n);
    }
    return differ == 0;
}

// Copies a token: two words for the short ones.
inline void copy_token(char* to, const char* from)
{
    const std::size_t n = token_width();
    if (n > 16) {
        std::memcpy(to, from, n);
        return;
    }
    const std::uint64_t first = word_at(from), last = word_at(from + n - 8);
    std::memcpy(to, &first, 8);
    std::memcpy(to + n - 8, &last, 8);
}

inline bool same_token(const sym_ident* id, const char* tok)
{
    return equal_tokens(id->key + token_width(), tok);
}

inline bool same_token(const sym_node* n, const char* tok) { return equal_tokens(n->token(), tok); }

// Words a packed entry of `count` line numbers takes.
inline std::size_t entry_words(std::uint32_t count)
{
    return (offsetof(sym_entry, first_line) + count * sizeof(int) + 7) / 8;
}

// Sets the identifier of each of `nodes` to the one of its token among
// those a combined run shares, made when it is new to the run (idents.cpp).
void find_shared_idents(ident_shards& shared, const std::vector<sym_node*>& nodes);
// Where this thread packs the keys of its tables that name the shards'
// identifiers: kept as long as they are (idents.cpp).
word_arena& shared_packs(ident_shards& shared);

// A new identifier carved from `p`, with room for its key, which the caller
// writes.
inline sym_ident* carve_ident(sym_pool& p)
{
    auto* id = static_cast<sym_ident*>(pool_alloc(p, sizeof(sym_ident)));
    *id = {static_cast<char*>(pool_alloc(p, 2 * token_width())), 0};
    return id;
}
