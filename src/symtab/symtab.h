// The symbol table: one node per distinct key, each with the lines on which
// its identifier occurred.  Keys order the report: the lower-case sort key,
// then the token as written, then the file tag.
#pragma once

#include "symtab/pool.h"

#include <cstddef>
#include <cstdint>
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

struct sym_ident;

// One key: an identifier as written, in the files of one tag.
struct sym_node {
    sym_ident* ident;
    ref_entry* first_ref;
    ref_entry* last_ref;
    sym_node* next; // the same identifier under another file tag
    char file_tag[8];
    std::uint32_t hash; // of the token
    std::uint32_t refs; // line numbers recorded
};

// An identifier as written: the first two parts of the key.
struct sym_ident {
    char* key; // sort key, then token: 2 * (sym_len + 2) characters
    sym_node* first_node;
    sym_node* last_node;
    std::uint32_t hash;
};

template <typename T> struct hash_index {
    std::vector<T*> slots; // open addressing; size is a power of two
    std::size_t used = 0;
};

// Identifiers are found through hash indexes and put in key order once,
// when the table is printed, so no input order makes either step slow.
// Each file tag has an index of its own: the one in use stays small and hot.
struct sym_tree {
    hash_index<sym_ident> idents;
    std::vector<sym_ident*> ident_list; // in order of entry
    std::unordered_map<std::uint64_t, hash_index<sym_node>> by_tag;
    hash_index<sym_node>* tag_nodes = nullptr; // the index of current_tag
    std::uint64_t current_tag = 0;
    // Where identifiers are carved when not from the thread's pool: a table
    // that is to be merged into another keeps only what the merge adopts.
    sym_pool* ident_memory = nullptr;
};

// Records the identifier in token as occurring on line line_no of the file
// whose tag is file_tag.
void enter_token(sym_tree& tree);

// Writes the sort key of `tok` (sym_len + 2 characters) to `out`.
void make_sort_key(const char* tok, char* out);

// Moves every symbol of `from` into `into`, after those already there; the
// memory stays where it was carved.
void tree_merge(sym_tree& into, sym_tree& from);

// Gives up the indexes: the table takes no more entries, only walks.
void tree_seal(sym_tree& tree);

// Forgets every symbol; their memory stays in the pool.
void tree_clear(sym_tree& tree);

// Every node, in key order.
void tree_in_order(sym_tree& tree, std::vector<const sym_node*>& order);
