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
[[gnu::noinline]] inline bool equal_long_tokens(const char* a, const char* b)
{
    const std::size_t n = token_width();
    std::uint64_t differ = word_at(a + n - 8) ^ word_at(b + n - 8);
    for (std::size_t i = 0; i + 8 < n; i += 8) differ |= word_at(a + i) ^ word_at(b + i);
    return differ == 0;
}

inline bool equal_tokens(const char* a, const char* b)
{
    const std::size_t n = token_width();
    if (n > 16) return equal_long_tokens(a, b);
    return ((word_at(a) ^ word_at(b)) | (word_at(a + n - 8) ^ word_at(b + n - 8))) == 0;
}

// Copies a token the same way.
inline void copy_token(char* to, const char* from)
{
    const std::size_t n = token_width();
    const std::uint64_t last = word_at(from + n - 8);
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(to + i, from + i, 8);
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

// A new identifier carved from `p`, with room for its key, which the caller
// writes.
inline sym_ident* carve_ident(sym_pool& p)
{
    auto* id = static_cast<sym_ident*>(pool_alloc(p, sizeof(sym_ident)));
    *id = {static_cast<char*>(pool_alloc(p, 2 * token_width())), 0};
    return id;
}
