// The identifiers of a combined run, shared by the threads that read its
// files.
#include "symtab/idents.h"

#include "symtab/lookup.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <algorithm>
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
    token_head h{{word_at(tok), 0}, true};
    if (n <= 16) {
        // The characters after the first word, from a word that ends with
        // the token: as a copy of them onto zeros would leave them.
        if (n > 8) h.word[1] = word_at(tok + n - 8) >> (8 * (16 - n));
        return h;
    }
    std::memcpy(h.word, tok, 16);
    // The tail a word at a time: it is blank for most names.
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    std::size_t i = 16;
    std::uint64_t differ = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, tok + i, 8);
        differ |= w ^ blanks;
    }
    for (; i < n; ++i) differ |= std::uint64_t(tok[i] != ' ');
    h.blank_tail = differ == 0;
    return h;
}

// Common names come again in file after file: each thread keeps those it
// met last at hand, with the head of their token, and takes a shard's lock
// only for the others.  An entry fills half a cache line, never two.
struct alignas(32) recent_ident {
    std::uint64_t word[2]; // of the token's head
    std::uint32_t hash;
    std::uint32_t blank_tail; // of the head
    sym_ident* ident;
};

recent_ident recent_of(const token_head& head, std::uint32_t hash, sym_ident* ident)
{
    return {{head.word[0], head.word[1]}, hash, head.blank_tail, ident};
}

constexpr std::size_t RECENT = 1 << 16;

// What a thread keeps of one table's identifiers.
struct thread_idents {
    std::uint64_t generation = 0;
    std::vector<recent_ident> recent;
    ident_shards::maker* maker = nullptr; // made on its first new identifier
    std::vector<sym_node*> missed;        // of the nodes at hand, those not recent
};

thread_idents& idents_of_thread(ident_shards& shared)
{
    thread_local thread_idents mine;
    if (mine.generation != shared.generation) {
        mine.recent.assign(RECENT, {{0, 0}, 0, 0, nullptr});
        mine.maker = nullptr;
        mine.generation = shared.generation;
    }
    return mine;
}

ident_shards::maker& maker_of(ident_shards& shared, thread_idents& mine)
{
    if (!mine.maker) {
        std::lock_guard<std::mutex> held(shared.makers_lock);
        shared.makers.push_back(std::make_unique<ident_shards::maker>());
        mine.maker = shared.makers.back().get();
    }
    return *mine.maker;
}

recent_ident& recent_slot(thread_idents& mine, std::uint32_t hash)
{
    return mine.recent[hash & (RECENT - 1)];
}

sym_ident* recent_match(const recent_ident& seen, const token_head& head, const sym_node* n)
{
    if (seen.ident && seen.hash == n->hash && seen.word[0] == head.word[0] &&
        seen.word[1] == head.word[1] &&
        ((seen.blank_tail && head.blank_tail) || same_token(seen.ident, n->token())))
        return seen.ident;
    return nullptr;
}

std::size_t shard_at(std::uint32_t hash) { return hash >> 22; }

// A shard's lock, held while in scope, unless one thread alone reads the
// files: a lock and its release cost more than the look-up of a recent
// name, and a name not met of late takes two.
std::unique_lock<std::mutex> hold_shard(const ident_shards& shared, ident_shards::shard& sh)
{
    std::unique_lock<std::mutex> held(sh.lock, std::defer_lock);
    if (!shared.one_reader) held.lock();
    return held;
}

ident_shards::shard& shard_of(ident_shards& shared, std::uint32_t hash)
{
    return shared.shards[shard_at(hash)];
}

// The shard of a node, fetched ahead of its slot: both its cache lines.
void fetch_shard(ident_shards& shared, std::uint32_t hash)
{
    const char* sh = reinterpret_cast<const char*>(&shard_of(shared, hash));
    __builtin_prefetch(sh);
    __builtin_prefetch(sh + sizeof(ident_shards::shard) - 1);
}

// The slot of a node, fetched ahead of looking for it: where the index was
// last seen, which may have moved since (a hint, never followed).
void fetch_slot(ident_shards& shared, std::uint32_t hash)
{
    const ident_shards::slots_seen& seen = shared.seen[shard_at(hash)];
    std::uintptr_t slots = seen.slots.load(std::memory_order_relaxed);
    std::size_t mask = seen.mask.load(std::memory_order_relaxed);
    if (slots)
        __builtin_prefetch(
            reinterpret_cast<const void*>(slots + (hash & mask) * sizeof(hash_slot<sym_ident>)));
}

// The identifier a node's slot names, fetched ahead of comparing it: the
// lock is taken twice, as its wait is short beside that of memory.
void fetch_ident(ident_shards& shared, std::uint32_t hash)
{
    ident_shards::shard& sh = shard_of(shared, hash);
    const std::unique_lock<std::mutex> held = hold_shard(shared, sh);
    if (sh.index.slots.empty()) return;
    const hash_slot<sym_ident>& s = sh.index.slots[hash & (sh.index.slots.size() - 1)];
    // An identifier's token follows it (see locked_ident).
    if (s.entry && s.hash == hash) {
        const char* tok = reinterpret_cast<const char*>(s.entry + 1) + token_width();
        __builtin_prefetch(tok);
        __builtin_prefetch(tok + token_width() - 1);
    }
}

sym_ident* locked_ident(ident_shards& shared, thread_idents& mine, const sym_node* n)
{
    ident_shards::shard& sh = shard_of(shared, n->hash);
    const char* tok = n->token();
    const std::unique_lock<std::mutex> held = hold_shard(shared, sh);
    sym_ident* ident = find_or_make(
        sh.index, n->hash, [tok](const sym_ident* e) { return same_token(e, tok); },
        [&] {
            // One piece, the key following the record: a look-up that
            // finds the identifier fetches the token without a pointer.
            ident_shards::maker& m = maker_of(shared, mine);
            auto* id = static_cast<sym_ident*>(
                pool_alloc(m.memory, sizeof(sym_ident) + 2 * token_width()));
            *id = {reinterpret_cast<char*>(id + 1), 0};
            make_sort_key(tok, id->key);
            copy_token(id->key + token_width(), tok);
            m.list.push_back(id);
            return id;
        });
    auto slots = reinterpret_cast<std::uintptr_t>(sh.index.slots.data());
    ident_shards::slots_seen& seen = shared.seen[shard_at(n->hash)];
    if (seen.slots.load(std::memory_order_relaxed) != slots) {
        seen.slots.store(slots, std::memory_order_relaxed);
        seen.mask.store(sh.index.slots.size() - 1, std::memory_order_relaxed);
    }
    return ident;
}

// A block of nodes is taken in passes: each fetches what the next reads,
// for all the block's nodes at once, so that their misses overlap instead
// of following one another, while the block's lines stay at hand.
constexpr std::size_t BLOCK = 64;

// The nodes whose identifier this thread met last are given it; the others
// are put on mine.missed.
void find_recent(thread_idents& mine, sym_node* const* nodes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) __builtin_prefetch(&recent_slot(mine, nodes[i]->hash));
    for (std::size_t i = 0; i < n; ++i) {
        sym_node* node = nodes[i];
        node->ident = recent_match(recent_slot(mine, node->hash), head_of(node->token()), node);
        if (!node->ident) mine.missed.push_back(node);
    }
}

// The identifiers of nodes not met of late, from the shards.
void find_missed(ident_shards& shared, thread_idents& mine, sym_node* const* nodes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) fetch_shard(shared, nodes[i]->hash);
    for (std::size_t i = 0; i < n; ++i) fetch_slot(shared, nodes[i]->hash);
    for (std::size_t i = 0; i < n; ++i) fetch_ident(shared, nodes[i]->hash);
    for (std::size_t i = 0; i < n; ++i) {
        sym_node* node = nodes[i];
        node->ident = locked_ident(shared, mine, node);
        recent_slot(mine, node->hash) = recent_of(head_of(node->token()), node->hash, node->ident);
    }
}

} // namespace

void find_shared_idents(ident_shards& shared, const std::vector<sym_node*>& nodes)
{
    thread_idents& mine = idents_of_thread(shared);
    mine.missed.clear();
    for (std::size_t i = 0; i < nodes.size(); i += BLOCK)
        find_recent(mine, nodes.data() + i, std::min(BLOCK, nodes.size() - i));
    const std::size_t m = mine.missed.size();
    for (std::size_t i = 0; i < m; i += BLOCK)
        find_missed(shared, mine, mine.missed.data() + i, std::min(BLOCK, m - i));
}

word_arena& shared_packs(ident_shards& shared)
{
    return maker_of(shared, idents_of_thread(shared)).packs;
}

void idents_reset(ident_shards& shared)
{
    for (ident_shards::shard& sh : shared.shards) sh.index = {};
    for (ident_shards::slots_seen& seen : shared.seen) {
        seen.slots.store(0, std::memory_order_relaxed);
        seen.mask.store(0, std::memory_order_relaxed);
    }
    shared.makers.clear(); // and their memory with them
    shared.generation = ident_shards::next_generation();
}

void keys_take_idents(sym_keys& keys, ident_shards& from)
{
    // One allocation for the list: not one copy of it for each doubling.
    std::size_t n = keys.idents.size();
    for (const auto& m : from.makers) n += m->list.size();
    keys.idents.reserve(n);
    for (auto& m : from.makers) {
        keys.idents.insert(keys.idents.end(), m->list.begin(), m->list.end());
        std::vector<sym_ident*>().swap(m->list);
    }
    for (ident_shards::shard& sh : from.shards) sh.index = {};
}
