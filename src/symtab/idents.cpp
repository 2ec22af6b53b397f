// The identifiers of a combined run, shared by the threads that read its
// files.
#include "symtab/idents.h"

#include "symtab/lookup.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

sym_ident* shared_ident(ident_shards& shared, const sym_ident* local)
{
    const char* tok = local->key + token_width();
    // Common names come again in file after file: each thread keeps those
    // it met last at hand, and takes a shard's lock only for the others.
    struct recent_ident {
        std::uint32_t hash;
        sym_ident* ident;
    };
    struct recent_idents {
        std::uint64_t generation = 0;
        std::vector<recent_ident> slot;
    };
    thread_local recent_idents recent;
    if (recent.generation != shared.generation) {
        recent.slot.assign(1 << 14, {0, nullptr});
        recent.generation = shared.generation;
    }
    recent_ident& seen = recent.slot[local->hash & ((1 << 14) - 1)];
    if (seen.ident && seen.hash == local->hash && same_token(seen.ident, tok)) return seen.ident;
    ident_shards::shard& sh = shared.shards[local->hash >> 22];
    std::lock_guard<std::mutex> held(sh.lock);
    seen.hash = local->hash;
    return seen.ident = find_or_make(
               sh.index, local->hash, [tok](const sym_ident* e) { return same_token(e, tok); },
               [&] {
                   sym_ident* id = carve_ident(sh.memory, local->hash);
                   std::memcpy(id->key, local->key, 2 * token_width());
                   sh.list.push_back(id);
                   return id;
               });
}

} // namespace

void tree_share_idents(sym_tree& tree)
{
    for (sym_node* n : tree.node_list) n->ident = shared_ident(*tree.shared, n->ident);
    tree.idents = {};
    tree.ident_list.clear();
    pool_reset(tree.scratch);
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
