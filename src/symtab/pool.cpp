#include "symtab/pool.h"

#include "run/run.h"

#include <cstdlib>

sym_pool pool;

void* pool_alloc(std::size_t n)
{
    std::size_t m = (n + POOL_ALIGN - 1) & ~(POOL_ALIGN - 1);
    if (std::ptrdiff_t(m) > pool.pool_left) {
        if (m > POOL_PIECE_MAX) fatal("Trying to get too much: %d\n", int(m));
        auto* block = static_cast<pool_block*>(std::malloc(POOL_BLOCK_SIZE));
        if (!block) fatal("Not enough memory space, sorry.\n");
        block->link = pool.pool_head;
        pool.pool_head = block;
        pool.pool_free = reinterpret_cast<char*>(block + 1);
        pool.pool_left = std::ptrdiff_t(POOL_PIECE_MAX);
    }
    pool.pool_left -= std::ptrdiff_t(m);
    char* p = pool.pool_free;
    pool.pool_free += m;
    return p;
}

void pool_reset()
{
    while (pool_block* b = pool.pool_head) {
        pool.pool_head = b->link;
        std::free(b);
    }
    pool.pool_free = nullptr;
    pool.pool_left = 0;
}
