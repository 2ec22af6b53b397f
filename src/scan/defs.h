// The definition recogniser of today's C (-m): which occurrences of a
// file's identifiers are the names its declarations define (a macro, a
// function with its parameters, an object, a typedef name, a tag with its
// body, an enumerator, a member, a label).  It reads the tokens of each
// logical line as the scanner gives them, with no preprocessor: every #if
// branch is read, no macro is expanded, and nothing is known of other files
// but what this one shows to be a type.  What it cannot tell from the code
// it leaves unmarked.
//
// Its state is a defs_state, one per file, that the reading loop owns and
// passes to every call; only defs.cpp changes its fields.  A definition is
// often known only some tokens after its name (`int f(a, b) int a; {`,
// `extern int x = 1;`), so the loop gives each identifier with the place
// where the table keeps that occurrence's line number, enters it at once,
// and marks the places the recogniser hands back in `defined`.  The places
// must stay where they are until the file is done.
#pragma once

#include "scan/scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// One token as the recogniser keeps it while a declaration is read: a
// punctuator, a keyword or identifier by its role, or a part it has
// already read (an array's brackets, a struct body).
struct defs_atom {
    int* place;         // an identifier's occurrence, else null
    std::uint32_t hash; // an identifier's text, hashed
    std::uint8_t code;  // what the token is (defs.cpp)
    std::uint8_t flags; // an identifier's: looks like a macro, or a reserved name
};

// The atoms of the statements being read: a vector's storage with a count
// of its own, so that a push where there is room takes no call.  A copy
// takes only the atoms there are.
struct defs_atoms {
    // The most atoms a statement keeps.
    static constexpr std::size_t most = std::size_t(1) << 16;

    std::vector<defs_atom> store; // its size is the room there is
    std::size_t count = 0;
    std::size_t room = 0; // the store's size, at most `most`: a push below it is a store

    defs_atoms() = default;
    defs_atoms(const defs_atoms& o)
        : store(o.store.begin(), o.store.begin() + std::ptrdiff_t(o.count)), count(o.count),
          room(std::min(o.count, most))
    {
    }
    defs_atoms& operator=(const defs_atoms& o)
    {
        if (this != &o) {
            store.assign(o.store.begin(), o.store.begin() + std::ptrdiff_t(o.count));
            count = o.count;
            room = std::min(count, most);
        }
        return *this;
    }
    defs_atoms(defs_atoms&&) = default;
    defs_atoms& operator=(defs_atoms&&) = default;

    std::size_t size() const { return count; }
    std::size_t capacity() const { return store.size(); }
    bool empty() const { return count == 0; }
    defs_atom* data() { return store.data(); }
    const defs_atom* data() const { return store.data(); }
    defs_atom& operator[](std::size_t i) { return store.data()[i]; }
    const defs_atom& operator[](std::size_t i) const { return store.data()[i]; }
    void clear() { count = 0; }
    void pop_back() { --count; }
    // n no more than the room there is.
    void push_back(const defs_atom& a)
    {
        if (count == store.size()) grow(count + 1);
        store.data()[count++] = a;
    }
    // The atoms cut to n, or new ones, empty, put after them.
    void resize(std::size_t n)
    {
        if (n > store.size()) grow(n);
        for (std::size_t i = count; i < n; ++i) store.data()[i] = defs_atom{};
        count = n;
    }
    void grow(std::size_t n); // room for n at least
};

// A part of the file being read: the file itself, a block, a struct or
// union body, an enum body, or the head of a for statement; each with the
// statement it is reading.
struct defs_context {
    std::uint32_t start = 0;   // where its statement's atoms begin
    std::uint32_t kr_open = 0; // the "(" of a K&R list of names
    int depth = 0;      // parentheses (and brackets, braces) open in a part being passed over
    int skip_depth = 0; // where a part being passed over ends
    int quest = 0;      // "?" open before a case label's ":"
    std::uint8_t kind = 0;
    std::uint8_t mode = 0;
    std::uint8_t resume = 0; // the mode to go back to after a part passed over
    std::uint8_t flags = 0;  // of the statement being read
    std::uint8_t after = 0;  // what the context's end does to the one around it
};

// What is read of the file so far, as far as the rest of it depends on it.
struct defs_parse {
    std::vector<defs_context> contexts; // innermost last; the file first
    defs_atoms atoms;                   // the statements being read, outer ones first
    std::uint8_t prev = 0;              // the last token's code
    int overflow = 0;                   // blocks open beyond the deepest kept
};

// An #if and its branches: the parse as it was at the #if, and as it was
// at the end of the first branch, which the #endif goes back to.
struct defs_branch {
    defs_parse at_if;
    defs_parse first_end;
    bool kept = false;      // false when the parse was too large to copy
    bool alternate = false; // an #else or #elif was met
};

struct defs_state {
    defs_parse parse;
    std::vector<defs_branch> branches; // the #if open, innermost last
    std::size_t dropped_branches = 0;  // #if open beyond the deepest kept
    std::vector<std::uint32_t> types;  // hashes of the names this file shows to be types
    std::size_t types_used = 0;
    std::uint8_t cast = 0;       // how much of a cast "(T *)" was just read
    std::uint32_t cast_type = 0; // its T
    std::uint8_t directive = 0;  // the directive whose line is being read; 0: none
    std::vector<int*> defined;   // places found to be definitions; the caller empties it
};

// A new file.
void defs_start(defs_state& d);
// The next token of the file, one that is not an identifier.
void defs_token(defs_state& d, const modern_token& t);
// The next token, an identifier, whose occurrence's line number is kept at
// `place`.
void defs_ident(defs_state& d, const modern_token& t, int* place);
// The end of a logical line: a directive's line is over.  Inline, as the
// reading loop tells every line's end and most lines hold no directive.
inline void defs_line_end(defs_state& d) { d.directive = 0; }
// The end of the file: what is still open is decided.
void defs_end(defs_state& d);
