// The identifiers of a combined run, shared by the threads that read its
// files: the file pass owns one ident_shards for the run and hands it to
// each file's table (sym_tree.shared); each shard has a lock of its own,
// and only the functions here change the shards.  The file pass tells
// whether one thread alone reads the run's files (one_reader), which it
// sets before the first file is read.
#pragma once

#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct ident_shards {
    // A shard on cache lines of its own: threads at work on two shards do
    // not share a line.
    struct alignas(64) shard {
        std::mutex lock;
        hash_index<sym_ident> index;
    };
    // Where a shard's slots were last seen, for fetching a slot ahead of
    // taking the lock: read without it, never followed.  Apart from the
    // shards, all on a few cache lines that stay at hand.
    struct slots_seen {
        std::atomic<std::uintptr_t> slots{0};
        std::atomic<std::size_t> mask{0};
    };
    // The identifiers one thread made, carved from memory of its own: a
    // new identifier is written where that thread wrote the last one.
    // Its keys packed are carved from memory of its own too.
    struct maker {
        sym_pool memory;
        std::vector<sym_ident*> list;
        word_arena packs;
        maker() = default;
        maker(const maker&) = delete;
        maker& operator=(const maker&) = delete;
        ~maker()
        {
            pool_reset(memory);
            arena_reset(packs);
        }
    };
    std::array<shard, 1024> shards;
    std::array<slots_seen, 1024> seen; // of each shard
    std::mutex makers_lock;
    std::vector<std::unique_ptr<maker>> makers;
    std::uint64_t generation = next_generation(); // tells one table from another
    // One thread alone finds and makes the identifiers: the shards' locks
    // are not taken.
    bool one_reader = false;

    static std::uint64_t next_generation()
    {
        static std::atomic<std::uint64_t> count{0};
        return ++count;
    }
};

// Empties the shards, for a table of their own, and gives their memory back.
void idents_reset(ident_shards& shared);

// Takes over the identifiers of the shards.
void keys_take_idents(sym_keys& keys, ident_shards& from);
