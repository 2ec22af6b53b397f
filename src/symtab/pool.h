// The symbol pool: all symbol data is carved from large blocks that are
// given back only all at once.  A pool is a plain record: each table owns
// the pools its symbols are carved from (symtab/), and only the functions
// here change one.
#pragma once

#include <cstddef>

constexpr std::size_t POOL_BLOCK_SIZE = 512;

struct pool_block {
    pool_block* link; // the block obtained before this one
};

struct sym_pool {
    pool_block* pool_head = nullptr;
    char* pool_free = nullptr;
    std::ptrdiff_t pool_left = 0;
};

constexpr std::size_t POOL_ALIGN = alignof(void*);
constexpr std::size_t POOL_PIECE_MAX = POOL_BLOCK_SIZE - sizeof(pool_block);

// n fresh bytes of `p`, aligned for a pointer; does not return on failure.
void* pool_alloc(sym_pool& p, std::size_t n);
// Gives every block of `p` back.
void pool_reset(sym_pool& p);
