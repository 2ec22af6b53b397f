// The symbol table: one node per distinct key, each with the lines on which
// its identifier occurred.  Keys order the report: the lower-case sort key,
// then the token as written, then the file tag.
#pragma once

#include "symtab/pool.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

// A run of line numbers of one symbol; the numbers follow the record.
struct ref_entry {
    ref_entry* next;
    std::uint32_t count;
    std::uint32_t cap;
    int* lines() { return reinterpret_cast<int*>(this + 1); }
    const int* lines() const { return reinterpret_cast<const int*>(this + 1); }
};

// An identifier as written: the first two parts of the key.
struct sym_ident {
    char* key;          // sort key, then token: 2 * (sym_len + 2) characters
    std::uint32_t hash; // of the token
    std::uint32_t rank; // place in key order, once the table is walked
};

// One key: an identifier as written, in the files of one tag.
struct sym_node {
    sym_ident* ident;
    ref_entry* first_ref;
    ref_entry* last_ref;
    char file_tag[8];
    std::uint32_t hash; // of the token
    std::uint32_t refs; // line numbers recorded
};

template <typename T> struct hash_index {
    std::vector<T*> slots; // open addressing; size is a power of two
    std::size_t used = 0;
};

// The identifiers of a combined run, shared by the threads that read its
// files; each shard has a lock of its own.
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

// Keys are found through hash indexes and put in order once, when the table
// is walked, so no input order makes either step slow.  Each file tag has
// an index of its own: the one in use stays small and hot.
struct sym_tree {
    hash_index<sym_ident> idents;
    std::vector<sym_ident*> ident_list; // in order of entry
    std::vector<sym_node*> node_list;   // in order of entry
    std::unordered_map<std::uint64_t, hash_index<sym_node>> by_tag;
    hash_index<sym_node>* tag_nodes = nullptr; // the index of current_tag
    std::uint64_t current_tag = 0;
    ident_shards* shared = nullptr; // identifiers to be kept there at last,
    sym_pool scratch;               // and meanwhile carved here
};

// Records the identifier `token` (sym_len + 2 characters) as occurring on
// line `line` of the file whose 8-character tag is `tag`.
void enter_token(sym_tree& tree, const char* token, const char* tag, int line);

// Writes the sort key of `tok` (sym_len + 2 characters) to `out`.
void make_sort_key(const char* tok, char* out);

// Moves every key of `from`, whose identifiers are shared with `into`, into
// `into`, after those already there; the memory stays where it was carved.
void tree_merge(sym_tree& into, sym_tree& from);

// Gives every node the shared identifier of its key, and forgets the
// table's own.
void tree_share_idents(sym_tree& tree);

// Empties the shards, for a table of their own.
void idents_reset(ident_shards& shared);

// Takes over the identifiers of the shards.
void tree_take_idents(sym_tree& tree, ident_shards& from);

// Gives up the indexes: the table takes no more entries, only walks.
void tree_seal(sym_tree& tree);

// Forgets every symbol; their memory stays in the pool.
void tree_clear(sym_tree& tree);

// Every node, in key order.
void tree_in_order(sym_tree& tree, std::vector<const sym_node*>& order);
