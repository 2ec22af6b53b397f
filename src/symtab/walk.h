// The walk in key order: what the writers of a cross reference read.  The
// driver makes it once from a table's keys (keys_in_order in symtab.h) and
// hands it to each writer, which only reads it; only keys_in_order fills
// it.  Its places point into the keys, which outlive it.
//
// What a writer may read, for each place of the walk: its entry's line
// numbers (entry->count of them, from entry->lines()), in the order they
// were read; the identifier as written (token_of); the file tag
// (tags[place.tag]); and the file the entry came from (file_of), as its
// place among the files the run read, in the order read (in separate mode,
// always 0: the one file).  A key is the run of places from one whose
// key_refs is nonzero up to the next such; its places are of one tag,
// those of one file after another, in the order the files were read.
// The identifiers come in key order too, each with the run of places that
// ident_ends tells (none for some): a reader that goes through the places
// in order finds each one's token in `tokens` without going by the entry.
// The line numbers of all places lie in `lines` in walk order as well, a
// key's those of its places one after another (key_refs of them): a reader
// of the keys in order reads them there in order, not from the entries,
// which lie about memory in the order of the files.  They are kept in
// units of 16 bits (line_unit), two to a number of a tag with WIDE_LINES.
#pragma once

#include "platform/platform.h"
#include "run/base/settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// An identifier as written: the first two parts of a key.
struct sym_ident {
    char* key;          // sort key, then token: 2 * (sym_len + 2) characters
    std::uint32_t rank; // place in key order, once the table is walked
};

// The identifier's token: sym_len + 2 characters, "()" marking a call,
// blanks after it.
inline const char* token_of(const sym_ident* id) { return id->key + settings.token_width; }

// With -m a line number tells whether its occurrence defines the name: a
// definition's carries LINE_MARK, the sign bit, so that a reference takes
// no more room.  Without -m no number is marked.
constexpr int LINE_MARK = std::numeric_limits<int>::min();

inline bool is_definition(int line) { return settings.opt_modern && line < 0; }
// The line number without its mark.
inline int line_of(int line) { return settings.opt_modern ? line & ~LINE_MARK : line; }

// What sym_walk::wide_tags tells of the line numbers of a tag's files: one
// takes more than five columns (10000 or more, or a marked one of 1000 or
// more); one is marked.
constexpr char WIDE_LINES = 1;
constexpr char MARKED_LINES = 2;

// A line number in sym_walk::lines.  In a tag without WIDE_LINES every
// number is below 10000 (and a marked one below 1000): one unit, with
// UNIT_MARK on a marked one.  In a tag with WIDE_LINES a number takes two
// units, the int as it lies in memory.
using line_unit = std::uint16_t;
constexpr line_unit UNIT_MARK = 0x8000;

inline line_unit short_unit(int line)
{
    return is_definition(line) ? line_unit(line_of(line) | UNIT_MARK) : line_unit(line);
}

// Units a number of a tag takes, WIDE_LINES and MARKED_LINES told by `wide`.
inline std::size_t units_per_line(char wide) { return wide & WIDE_LINES ? 2 : 1; }

// A key's line numbers from one file, packed when the file's table is
// done; the numbers follow the first.
struct sym_entry {
    const sym_ident* ident;
    std::uint32_t count;
    int first_line;
    const int* lines() const { return &first_line; }
};

// One place of the walk in key order.  A key's line numbers may come from
// several files: its first place tells how many it has in all.
struct walk_item {
    const sym_entry* entry;
    std::uint32_t key_refs; // on the key's first place; 0 on the others
    std::uint32_t tag;      // the file tag, as its place in sym_walk::tags
};

using walk_order = big_array<walk_item>;

// Where the entries of one file begin.  Each file's entries lie in a block
// of their own, so an entry belongs to the last block that begins at or
// before it.
struct file_words {
    const std::uint64_t* begin;
    std::uint32_t file; // its place among the files read
};

// Where an identifier's places end in the walk's order, and where its
// line numbers end in sym_walk::lines (in units).
struct ident_end {
    std::uint32_t places;
    std::uint32_t lines;
};

struct sym_walk {
    walk_order order;                      // the places of all keys, in key order
    big_array<line_unit> lines;            // the places' line numbers, in walk order
    big_array<ident_end> ident_ends;       // by identifier in key order
    big_array<const char*> tokens;         // beside ident_ends: its token (token_of)
    std::vector<std::array<char, 8>> tags; // the file tags, in order
    std::vector<char> wide_tags;           // beside tags: WIDE_LINES, MARKED_LINES
    std::vector<file_words> files;         // sorted by address, for file_of
};

// The file, as its place among the files read, that the entry of a place
// came from.
std::uint32_t file_of(const sym_walk& walk, const sym_entry* entry);
