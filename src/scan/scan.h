// The identifier scanner and the tables that are all it knows of C.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum char_class_t : std::uint8_t {
    CC_OTHER = 0,
    CC_IDENT = 1,
    CC_SLASH = 2,
    CC_LPAREN = 3,
    CC_QUOTE = 4,
    CC_DIGIT = 5,
    CC_HASH = 6,
    CC_BLANK = 7,
    CC_END = 9,
};

extern const std::array<std::uint8_t, 256> char_class;

constexpr int DIR_INCLUDE = 5;

// 1 when `text` is not a reserved word.
int is_plain_ident(const char* text);
// Index of the directive equal to `text`, 6 when none is.
int directive_index(const char* text);

// The identifier just found: at most sym_len characters, "()" when a call,
// blanks up to sym_len + 2 characters, terminator.
extern thread_local char token[34];
extern thread_local std::size_t scan_pos; // where in line_buf the next search begins
extern thread_local int in_comment;       // carried across lines and files

// 1 when an identifier was found (in token), 0 at the end of the line.
int next_ident();
