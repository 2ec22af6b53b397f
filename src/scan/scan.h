// The identifier scanner and the tables that are all it knows of C.  The
// scanner keeps no state of its own: each scan is a scan_state that the
// reading loop owns; the tables are constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

// One scan: the reading loop owns it and passes it to every call.
struct scan_state {
    std::string* line = nullptr; // the line being scanned; form feeds met are blanked in it
    std::size_t scan_pos = 0;    // where in *line the next search begins
    int in_comment = 0;          // carried across lines (and, by default, across files)
    char token[34] = {};         // the identifier just found, sym_len + 2 characters wide
    int form_feeds = 0;          // form feeds met on this line; each starts a listing page
};

// Points the scan at a new line: scan_pos and form_feeds start at 0.
void scan_line(scan_state& s, std::string& line);
// 1 when an identifier was found (in s.token), 0 at the end of the line.
// The token holds at most sym_len characters, "()" when a call, and blanks
// up to sym_len + 2 characters, then a terminator.
int next_ident(scan_state& s);
