#include "symtab/pool.h"

#include "run/parallel.h"
#include "run/settings.h"

#include <cstdlib>

void* pool_alloc(sym_pool& p, std::size_t n)
{
    std::size_t m = (n + POOL_ALIGN - 1) & ~(POOL_ALIGN - 1);
    if (std::ptrdiff_t(m) > p.pool_left) {
        if (m > POOL_PIECE_MAX) fatal("Trying to get too much: %d\n", int(m));
        auto* block = static_cast<pool_block*>(std::malloc(POOL_BLOCK_SIZE));
        if (!block) out_of_memory();
        block->link = p.pool_head;
        p.pool_head = block;
        p.pool_free = reinterpret_cast<char*>(block + 1);
        p.pool_left = std::ptrdiff_t(POOL_PIECE_MAX);
    }
    p.pool_left -= std::ptrdiff_t(m);
    char* piece = p.pool_free;
    p.pool_free += m;
    return piece;
}

void pool_reset(sym_pool& p)
{
    while (pool_block* b = p.pool_head) {
        p.pool_head = b->link;
        std::free(b);
    }
    p.pool_free = nullptr;
    p.pool_left = 0;
}
