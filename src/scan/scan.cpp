#include "scan/scan.h"

#include "run/settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t make_class(int c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$') return CC_IDENT;
    if (c >= '0' && c <= '9') return CC_DIGIT;
    switch (c) {
    case '/': return CC_SLASH;
    case '(': return CC_LPAREN;
    case '"':
    case '\'': return CC_QUOTE;
    case '#': return CC_HASH;
    case ' ': return CC_BLANK;
    case 0: return CC_END;
    default: return CC_OTHER;
    }
}

} // namespace

constexpr std::array<std::uint8_t, 256> char_class = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[std::size_t(c)] = make_class(c);
    return t;
}();

namespace {

const char* const reserved_words[28] = {
    "auto",   "break",  "case",   "char",     "continue", "default",  "do",
    "double", "else",   "entry",  "extern",   "float",    "for",      "goto",
    "if",     "int",    "long",   "register", "return",   "short",    "sizeof",
    "static", "struct", "switch", "typedef",  "union",    "unsigned", "while"};

// The reserved words, each as the 64-bit word of its characters (zeros
// after them), in a small open-addressed set: a word is known by one probe
// or two, whatever its length.
constexpr std::size_t RESERVED_SLOTS = 64;

std::size_t reserved_slot(std::uint64_t w) { return (w * 0x9e3779b97f4a7c15ull) >> 58; }

const auto reserved_set = [] {
    std::array<std::uint64_t, RESERVED_SLOTS> t{};
    for (const char* word : reserved_words) {
        std::uint64_t v = 0;
        std::memcpy(&v, word, std::strlen(word));
        std::size_t i = reserved_slot(v);
        while (t[i] != 0) i = (i + 1) % RESERVED_SLOTS;
        t[i] = v;
    }
    return t;
}();

const char* const directives[7] = {"#define", "#else", "#if", "#ifdef", "#ifndef", "#include", ""};

// No identifier holds a zero byte: w names a reserved word only when its
// characters and length are those of one.
bool is_reserved_word(std::uint64_t w)
{
    for (std::size_t i = reserved_slot(w); reserved_set[i] != 0; i = (i + 1) % RESERVED_SLOTS)
        if (reserved_set[i] == w) return true;
    return false;
}

// The reserved words are 2 to 8 characters long: each is compared as one
// 64-bit word against those of its own length.
bool is_reserved(const char* text, std::size_t n)
{
    if (n < 2 || n > 8) return false;
    std::uint64_t w = 0;
    std::memcpy(&w, text, n);
    return is_reserved_word(w);
}

// The first n bytes of a word, for n of 0 to 8.
const auto first_bytes = [] {
    std::array<std::uint64_t, 9> t{};
    for (std::size_t n = 0; n <= 8; ++n) std::memset(&t[n], 0xff, n);
    return t;
}();

// The same for a token, which has room for a whole word: one load, no copy
// of a varying length.
bool is_reserved_token(const char* token, std::size_t n)
{
    if (n < 2 || n > 8) return false;
    std::uint64_t w;
    std::memcpy(&w, token, 8);
    return is_reserved_word(w & first_bytes[n]);
}

// Characters that go on a word: those of identifiers, and digits.
const auto word_char = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = char_class[std::size_t(c)];
        t[std::size_t(c)] = k == CC_IDENT || k == CC_DIGIT;
    }
    return t;
}();

// Characters the scan steps over one at a time and nothing else: not the
// end, not a form feed, and of no class that starts a word, a comment, a
// constant or a number.
const auto plain = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = char_class[std::size_t(c)];
        t[std::size_t(c)] = c != '\f' && (k == CC_OTHER || k == CC_BLANK || k == CC_LPAREN);
    }
    return t;
}();

inline std::uint8_t cls(const char* p) { return char_class[static_cast<unsigned char>(*p)]; }

// Completes the token after the identifier's characters, which were
// written over blanks; p is just past them.
const char* mark_function(char* token, const char* p, std::size_t stored)
{
    while (*p == ' ') ++p;
    if (*p == '(') {
        token[stored++] = '(';
        token[stored++] = ')';
    }
    token[settings.token_width] = '\0';
    return p;
}

// Skips an "#include" operand; p is just past the word.
const char* skip_include(const char* p)
{
    while (*p == ' ') ++p;
    if (*p == '\0') return p;
    char d = *p++;
    while (*p != d && *p != '\0') ++p;
    return p;
}

const char* skip_quoted(const char* p)
{
    char q = *p;
    for (;;) {
        ++p;
        if (*p == q || *p == '\0') break;
        if (*p == '\\' && p[1] != '\0') ++p;
    }
    return *p ? p + 1 : p;
}

} // namespace

int is_plain_ident(const char* text) { return !is_reserved(text, strnlen(text, 9)); }

int directive_index(const char* text)
{
    int i = 0;
    while (directives[i][0] != '\0' && std::strcmp(text, directives[i]) != 0) ++i;
    return i;
}

void scan_line(scan_state& s, char* line, std::size_t len)
{
    s.line = line;
    s.len = len;
    s.scan_pos = 0;
    s.form_feeds = 0;
}

int next_ident(scan_state& s)
{
    char* const line = s.line;
    char* const token = s.token;
    const char* p = line + s.scan_pos;
    const char* const end = line + s.len;
    const std::size_t sym_len = std::size_t(settings.sym_len);
    for (;;) {
        if (*p == '\0') return 0;
        if (*p == '\f') {
            line[p - line] = ' ';
            ++s.form_feeds;
        }
        if (s.in_comment) {
            // The "*" that opened the comment may also close it.
            const void* star = std::memchr(p, '*', std::size_t(end - p));
            if (!star) return 0;
            p = static_cast<const char*>(star) + 1;
            if (*p == '/') s.in_comment = 0;
            continue;
        }
        switch (cls(p)) {
        case CC_IDENT:
        case CC_HASH: {
            bool ident = *p != '#';
            const char* word = p;
            do ++p;
            while (word_char[static_cast<unsigned char>(*p)]);
            std::size_t n = std::min({std::size_t(p - word), sym_len, sizeof s.token - 2});
            // Blanks first, of a constant width, then the characters a word
            // at a time: no copy or fill of a varying length.
            std::memset(token, ' ', sizeof s.token - 1);
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8) std::memcpy(token + i, word + i, 8);
            for (; i < n; ++i) token[i] = word[i];
            if (ident && !is_reserved_token(token, n)) {
                s.scan_pos = std::size_t(mark_function(token, p, n) - line);
                return 1;
            }
            token[n] = '\0';
            if (!ident && directive_index(token) == DIR_INCLUDE) p = skip_include(p);
            break;
        }
        case CC_SLASH:
            if (*++p == '*') s.in_comment = 1;
            break;
        case CC_QUOTE: p = skip_quoted(p); break;
        case CC_DIGIT:
            do ++p;
            while (cls(p) == CC_DIGIT || cls(p) == CC_IDENT);
            break;
        default:
            do ++p;
            while (plain[static_cast<unsigned char>(*p)]);
            break;
        }
    }
}
