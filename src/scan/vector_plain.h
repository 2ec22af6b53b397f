// The scanner's searches a byte at a time: the plain twin of
// vector_sse2.h, for builds without SSE2 or with VOK_NO_SIMD.  Both give
// the same results; scan.cpp includes one of them.  They hold no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal to the file that includes it, as its own functions are, so
// that each is inlined where the scan gains by it.
namespace {

// Nothing is loaded ahead: each search reads the bytes themselves.
struct head_t {};

inline head_t load(const char*) { return {}; }

// Letters, digits, "_" and "$": the bytes that go on a word.
const auto word_byte = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '$';
    return t;
}();

// The bytes the scan does not step over: those of words, '"', "#", "/",
// "'", the terminator and the form feed.
const auto stop_byte = [] {
    std::array<bool, 256> t = word_byte;
    for (unsigned char c : {'"', '#', '/', '\'', '\0', '\f'}) t[c] = true;
    return t;
}();

// The first byte at or after p that does not go on a word.
const char* word_end(const char* p)
{
    while (word_byte[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// Past the word that begins at p (its first byte, an identifier's or "#",
// is taken as it is).
inline const char* past_word(const char* p, head_t) { return word_end(p + 1); }
inline const char* past_word_fast(const char* p, head_t) { return word_end(p + 1); }
// A byte at a time needs no constants for its words.
struct ident_steps {};
inline ident_steps make_ident_steps() { return {}; }
inline const char* past_ident(const char* p, head_t, ident_steps) { return word_end(p + 1); }
// The length of the word that begins at p when it is under 16, else 0;
// the length of a longer one.
inline std::size_t short_ident_length(const char* p, head_t, ident_steps)
{
    const std::size_t n = std::size_t(word_end(p + 1) - p);
    return n < 16 ? n : 0;
}
inline std::size_t long_ident_length(const char* p, ident_steps)
{
    return std::size_t(word_end(p + 16) - p);
}

// The first byte at or after p that the scan does not step over: the
// start of a word, a number, a comment or a constant, a "#", a form feed,
// the end.
inline const char* plain_end(const char* p)
{
    while (!stop_byte[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// The bytes of the 64 at p as the scan of whole lines sees them: bit i of
// `word` set when p[i] goes on a word, of `stop` when that scan does not
// step over p[i]: a word's byte, "/", a quote, "#" or a line feed.
struct window_bits {
    std::uint64_t word, stop;
};

inline window_bits window_at(const char* p)
{
    std::uint64_t word = 0, stop = 0;
    for (int i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const bool w = word_byte[c];
        word |= std::uint64_t(w) << i;
        stop |= std::uint64_t(w || c == '"' || c == '#' || c == '\'' || c == '/' || c == '\n') << i;
    }
    return {word, stop};
}

// The first byte at or after p that is no blank, tab or form feed.
inline const char* blank_end(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\f') ++p;
    return p;
}

// The first "*" at or after p, or the terminator.
[[maybe_unused]] const char* star_or_end(const char* p)
{
    while (*p != '*' && *p != '\0') ++p;
    return p;
}

// The first quote q, backslash or terminator at or after p.
[[maybe_unused]] const char* quote_stop(const char* p, char q)
{
    while (*p != q && *p != '\\' && *p != '\0') ++p;
    return p;
}

// Today's C reads many lines at a call: its searches stop at a line feed too.

// The first "*", line feed or terminator at or after p.
[[maybe_unused]] const char* star_lf_or_end(const char* p)
{
    while (*p != '*' && *p != '\n' && *p != '\0') ++p;
    return p;
}

// The first "*/", line feed or terminator at or after p.
[[maybe_unused]] const char* close_lf_or_end(const char* p)
{
    while (!(*p == '*' && p[1] == '/') && *p != '\n' && *p != '\0') ++p;
    return p;
}

// The first line feed or terminator at or after p.
[[maybe_unused]] const char* lf_or_end(const char* p)
{
    while (*p != '\n' && *p != '\0') ++p;
    return p;
}

// The first quote q, backslash, line feed or terminator at or after p.
[[maybe_unused]] const char* literal_stop(const char* p, char q)
{
    while (*p != q && *p != '\\' && *p != '\n' && *p != '\0') ++p;
    return p;
}

// Writes a key of `width` characters to key: the word's first n characters
// (n at most width - 2), blanks after them, and a NUL at key[width].
inline void put_key(char* key, const char* word, head_t, std::size_t n, std::size_t width)
{
    std::memset(key, ' ', width);
    std::memcpy(key, word, n);
    key[width] = '\0';
}

// The same for keys 10 wide (n at most 8).
inline void put_short_key(char* key, const char* word, head_t head, std::size_t n)
{
    put_key(key, word, head, n, 10);
}

// Keys 10 wide for a word of n characters, n at most 15.
inline void put_word_key(char* key, const char* word, head_t head, std::size_t n)
{
    put_key(key, word, head, n < 8 ? n : 8, 10);
}

// A word's first n bytes (n at most 16) and zeros after them, one value
// by which two words are compared.
struct word_head_t {
    std::array<char, 16> bytes{};
};

inline word_head_t word_head(const char* word, head_t, std::size_t n)
{
    word_head_t h;
    std::memcpy(h.bytes.data(), word, n);
    return h;
}

// Its first eight bytes, as one number.
inline std::uint64_t head_low(const word_head_t& word)
{
    std::uint64_t w;
    std::memcpy(&w, word.bytes.data(), 8);
    return w;
}

// Its last eight bytes, as one number.
inline std::uint64_t head_high(const word_head_t& word)
{
    std::uint64_t w;
    std::memcpy(&w, word.bytes.data() + 8, 8);
    return w;
}

// Whether it is the 16 bytes at text.
inline bool same_head(const word_head_t& word, const char* text)
{
    return std::memcmp(word.bytes.data(), text, 16) == 0;
}

// The word's first eight bytes, as one number.
inline std::uint64_t first_word(const char* word, head_t)
{
    std::uint64_t w;
    std::memcpy(&w, word, 8);
    return w;
}

} // namespace
