// The symbol pool: all symbol data is carved from large regions that are
// given back only all at once.  A pool is a plain record: each table owns
// the pools its symbols are carved from (symtab/), and only the functions
// here change one.
#pragma once

#include <cstddef>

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
