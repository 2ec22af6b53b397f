// The symbol table: one node per distinct key, each with the lines on which
// its identifier occurred.  Keys order the report: the lower-case sort key,
// then the token as written, then the file tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ref_entry {
    ref_entry* next;
    int line;
};

struct sym_node {
    const char* key; // sort key, token, file tag: key_length() characters
    ref_entry* first_ref;
    ref_entry* last_ref;
    std::uint64_t hash; // of the token and file tag
};

// Nodes are found through a hash index and put in key order once, when the
// table is printed; no input order can make either step quadratic.
struct sym_tree {
    std::vector<sym_node*> slots; // open addressing; size is a power of two
    std::vector<sym_node*> nodes; // in order of entry, until sorted
};

std::size_t key_length(); // 2 * sym_len + 12

// Records the identifier in token as occurring on line line_no of the file
// whose tag is file_tag.
void enter_token(sym_tree& tree);

// Writes the sort key of `tok` (sym_len + 2 characters) to `out`.
void make_sort_key(const char* tok, char* out);

// Forgets every node; their memory stays in the pool.
void tree_clear(sym_tree& tree);

// The nodes in key order.
const std::vector<sym_node*>& tree_in_order(sym_tree& tree);
