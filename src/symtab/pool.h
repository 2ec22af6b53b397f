// The symbol pool: all symbol data is carved from large regions that are
// given back only all at once.  A pool is a plain record: each table owns
// the pools its symbols are carved from (symtab/), and only the functions
// here change one.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct pool_block {
    pool_block* link; // the region obtained before this one, or the next spare one
    std::size_t size; // bytes, this record included
};

struct sym_pool {
    pool_block* pool_head = nullptr; // the region pieces are carved from, then older ones
    char* pool_free = nullptr;
    std::ptrdiff_t pool_left = 0;
    pool_block* spare = nullptr; // regions of a cleared pool, carved from again first
    std::size_t next_size = 0;   // of the next region obtained
};

constexpr std::size_t POOL_ALIGN = alignof(void*);
// The largest piece: what a 512-byte block held when a pool was made of
// them.  A symbol's run of line numbers is sized to it.
constexpr std::size_t POOL_PIECE_MAX = 512 - sizeof(void*);
// Regions grow from the first to the last size: a small table takes
// little, a large one few calls of malloc.
constexpr std::size_t POOL_FIRST_REGION = 4096;
constexpr std::size_t POOL_LAST_REGION = 256 * 1024;

// n fresh bytes of `p` from a new region (or a failure): pool_alloc's
// slow way.
void* pool_alloc_new(sym_pool& p, std::size_t n);

// n fresh bytes of `p`, aligned for a pointer; does not return on failure.
inline void* pool_alloc(sym_pool& p, std::size_t n)
{
    const std::size_t m = (n + POOL_ALIGN - 1) & ~(POOL_ALIGN - 1);
    if (std::ptrdiff_t(m) > p.pool_left || m > POOL_PIECE_MAX) return pool_alloc_new(p, n);
    p.pool_left -= std::ptrdiff_t(m);
    char* piece = p.pool_free;
    p.pool_free += m;
    return piece;
}
// Forgets every piece of `p`; its regions stay, to be carved again.
void pool_clear(sym_pool& p);
// Gives every region of `p` back.
void pool_reset(sym_pool& p);

// Memory for the packed keys of many tables: words carved one block after
// another from chunks of megabytes, in large pages where the system offers
// them, given back only all at once.  A combined run keeps its keys to its
// end: few and large pieces of memory fault in quickly and are given back
// quickly at the exit.  Each thread carves from an arena of its own.
struct word_arena {
    std::vector<big_block> chunks;
    std::uint64_t* free = nullptr;
    std::size_t left = 0;       // words after free in the last chunk
    std::size_t next_words = 0; // of the next chunk obtained
};

// n words of `a`, undefined; does not return on failure.
std::uint64_t* arena_words(word_arena& a, std::size_t n);
// Forgets every piece of `a`; its first chunk stays, to be carved again.
void arena_clear(word_arena& a);
// Gives every chunk of `a` back.
void arena_reset(word_arena& a);
