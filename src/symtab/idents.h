// The identifiers of a combined run, shared by the threads that read its
// files: the file pass owns one ident_shards for the run and hands it to
// each file's table (sym_tree.shared); each shard has a lock of its own,
// and only the functions here change the shards.
#pragma once

#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct ident_shards {
    struct shard {
        std::mutex lock;
        hash_index<sym_ident> index;
        std::vector<sym_ident*> list;
        sym_pool memory;
    };
    std::array<shard, 1024> shards;
    std::uint64_t generation = next_generation(); // tells one table from another

    static std::uint64_t next_generation()
    {
        static std::atomic<std::uint64_t> count{0};
        return ++count;
    }
};

// Empties the shards, for a table of their own.
void idents_reset(ident_shards& shared);

// Takes over the identifiers of the shards.
void keys_take_idents(sym_keys& keys, ident_shards& from);
