// The symbol table: one node per distinct key, each with the lines on which
// its identifier occurred.  Keys order the report: the lower-case sort key,
// then the token as written, then the file tag.  A table is a plain record
// its reader owns (a file's job, or the file pass for a combined run), with
// the memory its symbols are carved from; only symtab/ changes its fields.
// The table proper is symtab.cpp, its walk in key order order.cpp (what the
// walk gives its readers is walk.h), and the identifiers shared by a
// combined run's tables idents.h.
#pragma once

#include "platform/platform.h"
#include "symtab/pool.h"
#include "symtab/walk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A run of line numbers of one symbol; the numbers follow the record.
struct ref_entry {
    ref_entry* next;
    std::uint32_t count;
    std::uint32_t cap;
    int* lines() { return reinterpret_cast<int*>(this + 1); }
    const int* lines() const { return reinterpret_cast<const int*>(this + 1); }
};

// One key: an identifier as written, in the files of one tag.  Its token
// (sym_len + 2 characters) follows the record, so that a probe compares it
// on the node's own cache line; the identifier is found when the table is
// packed, all of the table's at once.
struct sym_node {
    sym_ident* ident; // null until the table is packed
    ref_entry* first_ref;
    ref_entry* last_ref;
    char file_tag[8];
    std::uint32_t refs; // line numbers recorded
    std::uint32_t hash; // of the token
    char* token() { return reinterpret_cast<char*>(this + 1); }
    const char* token() const { return reinterpret_cast<const char*>(this + 1); }
};

// An entry's hash is kept beside it, so that a probe that does not match
// need not fetch the entry.
template <typename T> struct hash_slot {
    std::uint32_t hash;
    T* entry;
};

template <typename T> struct hash_index {
    std::vector<hash_slot<T>> slots; // open addressing; size is a power of two
    std::size_t used = 0;
};

struct ident_shards;

// The nodes of one file tag.
struct tag_nodes {
    std::uint64_t tag;
    hash_index<sym_node> index;
};

// Keys are found through hash indexes and put in order once, when the table
// is walked, so no input order makes either step slow.  Each file tag has
// an index of its own: the one in use stays small and hot.  A cleared
// table keeps its indexes' room and its memory for the next file.
struct sym_tree {
    hash_index<sym_ident> idents;
    std::vector<sym_ident*> ident_list;            // in order of entry
    std::vector<sym_node*> node_list;              // in order of entry
    std::vector<tag_nodes> by_tag;                 // in order of entry; a file has one tag
    std::size_t tags_used = 0;                     // of by_tag, since the table was cleared
    hash_index<sym_node>* current_index = nullptr; // the index of current_tag
    std::uint64_t current_tag = 0;
    // What enter_token's common way reads: the slots of the index of
    // current_tag and their mask; no slots where it does not apply (no
    // index at hand, tokens of more than two words).
    hash_slot<sym_node>* quick_slots = nullptr;
    std::size_t quick_mask = 0;
    sym_pool memory;                // where its nodes, references and own identifiers are carved
    word_arena packs;               // where its keys are packed, when it has no shared identifiers
    ident_shards* shared = nullptr; // a combined run's identifiers, which its nodes then name
};

// Records the identifier `token` (sym_len + 2 characters) as occurring on
// line `line` of the file whose 8-character tag is `tag`.  Returns where
// the table keeps that line number, which stays in place until the table
// is packed or cleared.
int* enter_token(sym_tree& tree, const char* token, const char* tag, int line);

// Marks the occurrence whose line number is kept at `line` as a definition
// (with -m).
inline void mark_definition(int& line) { line |= LINE_MARK; }

// Writes the sort key of `tok` (sym_len + 2 characters, as the scanners
// make it: its "()" after its characters, blanks after that) to `out`.
void make_sort_key(const char* tok, char* out);

// The keys of one file tag in a file, once its table is done: entries one
// after another, each taking whole words, carved from the arena the table
// packs into (see tree_pack), which must outlive them.
struct sym_packed {
    std::uint64_t* words = nullptr;
    std::size_t entries = 0;
    std::size_t refs = 0; // line numbers in all its entries
    char file_tag[8];
    bool wide_lines = false;   // a line number of five digits or more (or, marked, four)
    bool marked_lines = false; // with -m: a line number marked as a definition
    std::uint32_t file = 0;    // its file's place among the files read; its reader sets it
};

// The keys of a table that takes no more entries: the files' entries in
// the order of the files, and the identifiers they name.  Its reader owns
// it, as it owns a table.
struct sym_keys {
    std::vector<sym_packed> files;
    std::vector<sym_ident*> idents;
};

// Packs the keys of the table, one block per file tag, onto `out`, finding
// their identifiers first.  The entries name the table's identifiers (in a
// combined run the shared ones), which must outlive them.  They are carved
// from the table's own arena, cleared with the table; in a combined run
// from the shared identifiers' arena of this thread, kept as long as they.
void tree_pack(sym_tree& tree, std::vector<sym_packed>& out);

// Forgets every symbol; their memory stays the table's.
void tree_clear(sym_tree& tree);
// Forgets every symbol and gives their memory back.
void tree_release(sym_tree& tree);

// Every key's entries, in key order, and the file tags they name
// (order.cpp).  The keys must outlive the walk.
void keys_in_order(const sym_keys& keys, sym_walk& walk);
// Gives back the walk's largest arrays, which no writer reads any more.
void walk_release(sym_walk& walk);
