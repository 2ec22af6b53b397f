// The identifiers of a combined run, shared by the threads that read its
// files.
#include "symtab/idents.h"

#include "symtab/lookup.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The first sixteen characters of a token, and whether the rest of it is
// blank: enough to tell tokens apart without fetching their identifier.
struct token_head {
    std::uint64_t word[2];
    bool blank_tail;
};

token_head head_of(const char* tok)
{
    std::size_t n = token_width();
    token_head h{{0, 0}, true};
    if (n <= 16) {
        std::memcpy(h.word, tok, n);
        return h;
    }
    std::memcpy(h.word, tok, 16);
    for (std::size_t i = 16; i < n; ++i) h.blank_tail = h.blank_tail && tok[i] == ' ';
    return h;
}

} // namespace

sym_ident* shared_ident(ident_shards& shared, std::uint32_t hash, const char* tok)
{
    // Common names come again in file after file: each thread keeps those
    // it met last at hand, with the head of their token, and takes a
    // shard's lock only for the others.
    struct recent_ident {
        token_head head;
        std::uint32_t hash;
        sym_ident* ident;
    };
    struct recent_idents {
        std::uint64_t generation = 0;
        std::vector<recent_ident> slot;
    };
    constexpr std::size_t RECENT = 1 << 16;
    thread_local recent_idents recent;
    if (recent.generation != shared.generation) {
        recent.slot.assign(RECENT, {{{0, 0}, false}, 0, nullptr});
        recent.generation = shared.generation;
    }
    token_head head = head_of(tok);
    recent_ident& seen = recent.slot[hash & (RECENT - 1)];
    if (seen.ident && seen.hash == hash && seen.head.word[0] == head.word[0] &&
        seen.head.word[1] == head.word[1] &&
        ((seen.head.blank_tail && head.blank_tail) || same_token(seen.ident, tok)))
        return seen.ident;
    ident_shards::shard& sh = shared.shards[hash >> 22];
    std::lock_guard<std::mutex> held(sh.lock);
    seen.hash = hash;
    seen.head = head;
    return seen.ident = find_or_make(
               sh.index, hash, [tok](const sym_ident* e) { return same_token(e, tok); },
               [&] {
                   sym_ident* id = carve_ident(sh.memory);
                   make_sort_key(tok, id->key);
                   std::memcpy(id->key + token_width(), tok, token_width());
                   sh.list.push_back(id);
                   return id;
               });
}

void idents_reset(ident_shards& shared)
{
    for (ident_shards::shard& sh : shared.shards) {
        sh.index = {};
        sh.list.clear();
        pool_reset(sh.memory);
    }
    shared.generation = ident_shards::next_generation();
}

void keys_take_idents(sym_keys& keys, ident_shards& from)
{
    for (ident_shards::shard& sh : from.shards) {
        keys.idents.insert(keys.idents.end(), sh.list.begin(), sh.list.end());
        std::vector<sym_ident*>().swap(sh.list);
        sh.index = {};
    }
}
