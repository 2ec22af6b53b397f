// The symbol pool: regions carved into pieces, cleared for the next
// table or given back all at once.
#include "symtab/pool.h"

#include "run/base/parallel.h"
#include "run/base/settings.h"

#include <algorithm>
#include <cstdlib>

namespace {

pool_block* new_region(sym_pool& p)
{
    if (pool_block* b = p.spare) {
        p.spare = b->link;
        return b;
    }
    std::size_t size = std::max(p.next_size, POOL_FIRST_REGION);
    auto* b = static_cast<pool_block*>(std::malloc(size));
    if (!b) out_of_memory();
    b->size = size;
    p.next_size = std::min(2 * size, POOL_LAST_REGION);
    return b;
}

void free_chain(pool_block* b)
{
    while (b) {
        pool_block* next = b->link;
        std::free(b);
        b = next;
    }
}

} // namespace

void* pool_alloc_new(sym_pool& p, std::size_t n)
{
    std::size_t m = (n + POOL_ALIGN - 1) & ~(POOL_ALIGN - 1);
    // A region has room for more than a piece, but no piece may be larger.
    if (m > POOL_PIECE_MAX) fatal("Trying to get too much: %d\n", int(m));
    pool_block* block = new_region(p);
    block->link = p.pool_head;
    p.pool_head = block;
    p.pool_free = reinterpret_cast<char*>(block + 1);
    p.pool_left = std::ptrdiff_t(block->size - sizeof(pool_block));
    return pool_alloc(p, n);
}

void pool_clear(sym_pool& p)
{
    while (pool_block* b = p.pool_head) {
        p.pool_head = b->link;
        b->link = p.spare;
        p.spare = b;
    }
    p.pool_free = nullptr;
    p.pool_left = 0;
}

void pool_reset(sym_pool& p)
{
    free_chain(p.pool_head);
    free_chain(p.spare);
    p = sym_pool();
}
