// Shared by the fuzz targets and the replay driver: how a broken invariant
// is reported, and the C-language facts the checks rely on, written out
// again here so that the checks do not trust the tables they test.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

// Set by the replay driver to the file being replayed.
inline const char* current_input = nullptr;

// What a run of the whole program wrote to the console.
struct console_capture {
    std::string out, err;
};
// While set, the console is captured here, the clock is fixed_clock and
// the machine has `cpus` processors (see fuzz_platform.cpp); the program's
// exit throws run_ended.
inline console_capture* captured = nullptr;
struct run_ended {
    int status;
};
inline constexpr sys_clock fixed_clock{1989, 3, 7, 2, 9, 5, 1};
inline unsigned cpus = 1;

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n", what.c_str());
    if (current_input) std::fprintf(stderr, "input: %s\n", current_input);
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz

// The message is only built when the check fails.
#define FUZZ_CHECK(cond, msg)                                                                      \
    do {                                                                                           \
        if (!(cond)) ::fuzz::fail(msg);                                                            \
    } while (0)

namespace fuzz {

inline bool ident_start(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

inline bool ident_char(unsigned char c) { return ident_start(c) || (c >= '0' && c <= '9'); }

inline bool reserved(std::string_view w)
{
    static const char* const words[] = {
        "auto",   "break",  "case",   "char",     "continue", "default",  "do",
        "double", "else",   "entry",  "extern",   "float",    "for",      "goto",
        "if",     "int",    "long",   "register", "return",   "short",    "sizeof",
        "static", "struct", "switch", "typedef",  "union",    "unsigned", "while"};
    for (const char* r : words)
        if (w == r) return true;
    return false;
}

// A byte string made printable for a message.
inline std::string show(std::string_view s, std::size_t limit = 200)
{
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(char(c));
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    if (s.size() > limit) out += "...";
    return out;
}

// Checks that `tok` is a well-formed token of `width` = sym_len + 2
// characters: identifier characters (at most sym_len of them, the first a
// letter, "_" or "$"), then optionally "()", then blanks.  Returns the
// identifier part.
inline std::string_view check_token_shape(std::string_view tok, std::size_t width)
{
    FUZZ_CHECK(tok.size() == width,
               "token '" + show(tok) + "' is not " + std::to_string(width) + " characters wide");
    std::size_t n = 0;
    while (n < tok.size() && ident_char(static_cast<unsigned char>(tok[n]))) ++n;
    std::string_view id = tok.substr(0, n);
    FUZZ_CHECK(n > 0 && ident_start(static_cast<unsigned char>(tok[0])),
               "token '" + show(tok) + "' does not start with an identifier character");
    FUZZ_CHECK(n + 2 <= width, "token '" + show(tok) + "' holds more than sym_len characters");
    std::size_t i = n;
    if (i + 1 < tok.size() && tok[i] == '(' && tok[i + 1] == ')') i += 2;
    for (; i < tok.size(); ++i)
        FUZZ_CHECK(tok[i] == ' ', "token '" + show(tok) + "' has a stray character after the name");
    return id;
}

// The same, and the identifier is not one of the reserved words.
inline std::string_view check_token(std::string_view tok, std::size_t width)
{
    std::string_view id = check_token_shape(tok, width);
    FUZZ_CHECK(!reserved(id), "reserved word '" + std::string(id) + "' returned as an identifier");
    return id;
}

} // namespace fuzz

// The entry functions of the targets (libFuzzer's or the replay
// driver's caller).
int fuzz_scanner_one(const std::uint8_t* data, std::size_t size);
int fuzz_pipeline_one(const std::uint8_t* data, std::size_t size);
int fuzz_modern_one(const std::uint8_t* data, std::size_t size);
int fuzz_defs_one(const std::uint8_t* data, std::size_t size);
int fuzz_run_modern_one(const std::uint8_t* data, std::size_t size);
