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

namespace {

// Chunks grow from 2 MB to 16 MB: a small table takes little, a large run
// a few dozen calls for memory.
constexpr std::size_t ARENA_FIRST_WORDS = (std::size_t(2) << 20) / 8;
constexpr std::size_t ARENA_LAST_WORDS = (std::size_t(16) << 20) / 8;

} // namespace

std::uint64_t* arena_words(word_arena& a, std::size_t n)
{
    if (n > a.left) {
        const std::size_t words = std::max({n, a.next_words, ARENA_FIRST_WORDS});
        big_block& b = a.chunks.emplace_back();
        b.in_order = true;
        if (words > std::size_t(-1) / 8 || !big_get(b, words * 8)) {
            a.chunks.pop_back();
            out_of_memory();
        }
        a.free = static_cast<std::uint64_t*>(b.p);
        a.left = b.bytes / 8;
        a.next_words = std::min(2 * std::max(a.next_words, ARENA_FIRST_WORDS), ARENA_LAST_WORDS);
    }
    std::uint64_t* piece = a.free;
    a.free += n;
    a.left -= n;
    return piece;
}

void arena_clear(word_arena& a)
{
    while (a.chunks.size() > 1) {
        big_release(a.chunks.back());
        a.chunks.pop_back();
    }
    a.free = a.chunks.empty() ? nullptr : static_cast<std::uint64_t*>(a.chunks[0].p);
    a.left = a.chunks.empty() ? 0 : a.chunks[0].bytes / 8;
}

void arena_reset(word_arena& a)
{
    for (big_block& b : a.chunks) big_release(b);
    a = word_arena();
}
