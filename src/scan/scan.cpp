#include "scan/scan.h"

#include "run/base/settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// after them), in a set hashed without collisions: a word is known by one
// probe, and no chain is followed.
constexpr int RESERVED_BITS = 7;

struct reserved_table {
    std::uint64_t mul = 0;
    std::array<std::uint64_t, 1u << RESERVED_BITS> slots{};
    std::size_t slot(std::uint64_t w) const
    {
        return std::size_t((w * mul) >> (64 - RESERVED_BITS));
    }
};

const reserved_table reserved_set = [] {
    reserved_table t;
    for (t.mul = 0x9e3779b97f4a7c15ull;; t.mul += 2 * 0x632be59bd9b4e019ull) {
        t.slots = {};
        bool clash = false;
        for (const char* word : reserved_words) {
            std::uint64_t v = 0;
            std::memcpy(&v, word, std::strlen(word));
            std::uint64_t& slot = t.slots[t.slot(v)];
            clash = clash || slot != 0;
            slot = v;
        }
        if (!clash) return t;
    }
}();

const char* const directives[7] = {"#define", "#else", "#if", "#ifdef", "#ifndef", "#include", ""};

// No identifier holds a zero byte: w names a reserved word only when its
// characters and length are those of one.
bool is_reserved_word(std::uint64_t w) { return reserved_set.slots[reserved_set.slot(w)] == w; }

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

// What the scan does at a character: the classes, with the end and the
// form feed told apart.
enum step_t : std::uint8_t {
    S_PLAIN,
    S_WORD,
    S_HASH,
    S_DIGIT,
    S_SLASH,
    S_QUOTE,
    S_FORM_FEED,
    S_END
};

const auto step_of = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        switch (char_class[std::size_t(c)]) {
        case CC_IDENT: t[std::size_t(c)] = S_WORD; break;
        case CC_HASH: t[std::size_t(c)] = S_HASH; break;
        case CC_DIGIT: t[std::size_t(c)] = S_DIGIT; break;
        case CC_SLASH: t[std::size_t(c)] = S_SLASH; break;
        case CC_QUOTE: t[std::size_t(c)] = S_QUOTE; break;
        case CC_END: t[std::size_t(c)] = S_END; break;
        default: t[std::size_t(c)] = c == '\f' ? S_FORM_FEED : S_PLAIN; break;
        }
    }
    return t;
}();

inline std::uint8_t step(const char* p) { return step_of[static_cast<unsigned char>(*p)]; }

#if defined(__SSE2__)

// The searches below look at 16 bytes at a time.  Each starts at or before
// the line's terminator, which stops it, so that no load begins past it:
// the SCAN_SLACK bytes after it are room enough.

inline __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bytes in [lo, lo + n], unsigned.
inline __m128i in_range(__m128i v, char lo, char n)
{
    __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(n)), d);
}

inline __m128i is_byte(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// Letters, digits, "_" and "$".
inline __m128i word_bytes(__m128i v)
{
    __m128i letter = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 25);
    __m128i digit = in_range(v, '0', 9);
    return _mm_or_si128(_mm_or_si128(letter, digit),
                        _mm_or_si128(is_byte(v, '_'), is_byte(v, '$')));
}

inline unsigned mask_of(__m128i v) { return unsigned(_mm_movemask_epi8(v)); }

inline const char* first(const char* p, unsigned m) { return p + __builtin_ctz(m); }

// The first byte at or after p that does not go on a word.
const char* word_end(const char* p)
{
    for (;; p += 16)
        if (unsigned m = ~mask_of(word_bytes(load(p))) & 0xffff) return first(p, m);
}

// Past the word that begins at p (its first byte, an identifier's or "#",
// is taken as it is); head is the 16 bytes at p.
inline const char* past_word(const char* p, __m128i head)
{
    unsigned m = ~mask_of(word_bytes(head)) & 0xfffe;
    return m ? first(p, m) : word_end(p + 16);
}

// The first byte at or after p that the scan does not step over: the
// start of a word, a number, a comment or a constant, a form feed, the end.
[[gnu::always_inline]] inline const char* plain_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i stop = _mm_or_si128(word_bytes(v), in_range(v, '"', '#' - '"'));
        stop = _mm_or_si128(stop, _mm_or_si128(is_byte(v, '/'), is_byte(v, '\'')));
        stop = _mm_or_si128(stop, _mm_or_si128(is_byte(v, '\0'), is_byte(v, '\f')));
        if (unsigned m = mask_of(stop)) return first(p, m);
    }
}

// The first "*" at or after p, or the terminator.
const char* star_or_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        if (unsigned m = mask_of(_mm_or_si128(is_byte(v, '*'), is_byte(v, '\0'))))
            return first(p, m);
    }
}

// The first quote q, backslash or terminator at or after p.
const char* quote_stop(const char* p, char q)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i stop =
            _mm_or_si128(is_byte(v, q), _mm_or_si128(is_byte(v, '\\'), is_byte(v, '\0')));
        if (unsigned m = mask_of(stop)) return first(p, m);
    }
}

// Byte i is 0xff for i < n: the first n bytes of a vector.
const auto head_masks = [] {
    std::array<std::array<char, 16>, 17> t{};
    for (std::size_t n = 0; n <= 16; ++n)
        for (std::size_t i = 0; i < n; ++i) t[n][i] = char(0xff);
    return t;
}();

inline __m128i head_or_blanks(__m128i v, std::size_t n)
{
    __m128i keep = load(head_masks[n].data());
    return _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, _mm_set1_epi8(' ')));
}

// The word's first n characters (n at most 32), blanks after them: two
// stores, whatever the length.  head is the 16 bytes at word.
inline void put_word(char* token, const char* word, __m128i head, std::size_t n)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(token),
                     head_or_blanks(head, std::min<std::size_t>(n, 16)));
    __m128i tail = n > 16 ? head_or_blanks(load(word + 16), n - 16) : _mm_set1_epi8(' ');
    _mm_storeu_si128(reinterpret_cast<__m128i*>(token + 16), tail);
    token[32] = ' ';
}

inline std::uint64_t first_word(const char*, __m128i head)
{
    return std::uint64_t(_mm_cvtsi128_si64(head));
}

#else

// Characters that go on a word: those of identifiers, and digits.
const auto word_char = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = char_class[std::size_t(c)];
        t[std::size_t(c)] = k == CC_IDENT || k == CC_DIGIT;
    }
    return t;
}();

struct no_vector {};
inline no_vector load(const char*) { return {}; }

const char* word_end(const char* p)
{
    while (word_char[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

inline const char* past_word(const char* p, no_vector) { return word_end(p + 1); }

const char* plain_end(const char* p)
{
    while (step(p) == S_PLAIN) ++p;
    return p;
}

const char* star_or_end(const char* p)
{
    while (*p != '*' && *p != '\0') ++p;
    return p;
}

const char* quote_stop(const char* p, char q)
{
    while (*p != q && *p != '\\' && *p != '\0') ++p;
    return p;
}

inline void put_word(char* token, const char* word, no_vector, std::size_t n)
{
    std::memset(token, ' ', 33);
    std::memcpy(token, word, n);
}

inline std::uint64_t first_word(const char* word, no_vector)
{
    std::uint64_t w;
    std::memcpy(&w, word, 8);
    return w;
}

#endif

// Completes the token after the identifier's n characters; p is just past
// the identifier.
const char* mark_function(char* token, const char* p, std::size_t n)
{
    while (*p == ' ') ++p;
    if (*p == '(') {
        token[n] = '(';
        token[n + 1] = ')';
    }
    token[settings.token_width] = '\0';
    return p;
}

// Skips an "#include" operand; p is just past the word.  The scan goes on
// at the closing delimiter, which a quote turns into the opening of a
// constant.
const char* skip_include(const char* p)
{
    while (*p == ' ') ++p;
    if (*p == '\0') return p;
    char d = *p++;
    while (*p != d && *p != '\0') ++p;
    return p;
}

// Past the constant opened at p; a backslash takes the next character with
// it, unless that is the end.
const char* skip_quoted(const char* p)
{
    const char q = *p++;
    for (;;) {
        p = quote_stop(p, q);
        if (*p != '\\') return *p ? p + 1 : p;
        if (p[1] == '\0') return p + 1;
        p += 2;
    }
}

// Past the end of the comment that p is in, if it ends on this line;
// nullptr if it does not.  The "*" that opened the comment may also close
// it, and a form feed just after a "*" is met by the scan.
const char* skip_comment(scan_state& s, const char* p)
{
    do {
        if (*p == '\f') {
            s.line[p - s.line] = ' ';
            ++s.form_feeds;
        }
        p = star_or_end(p);
        if (*p == '\0') return nullptr;
        if (*++p == '/') s.in_comment = 0;
    } while (s.in_comment);
    return p;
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
    const std::size_t sym_len = std::min(std::size_t(settings.sym_len), sizeof s.token - 2);
    for (;;) {
        if (s.in_comment && !(p = skip_comment(s, p))) return 0;
        std::uint8_t next = step(p);
        // Most plain runs end where a word begins: one test, not a second
        // pass through the switch.
        if (next == S_PLAIN) next = step(p = plain_end(p + 1));
        if (next == S_WORD) {
            const char* word = p;
            const auto head = load(word);
            p = past_word(word, head);
            const std::size_t n = std::min(std::size_t(p - word), sym_len);
            // The reserved words are 2 to 8 characters long: each is
            // compared as one 64-bit word against those of its own length.
            if (n - 2 <= 6 && is_reserved_word(first_word(word, head) & first_bytes[n])) continue;
            put_word(token, word, head, n);
            s.scan_pos = std::size_t(mark_function(token, p, n) - line);
            return 1;
        }
        switch (next) {
        case S_END: return 0;
        case S_FORM_FEED:
            line[p - line] = ' ';
            ++s.form_feeds;
            p = plain_end(p + 1);
            break;
        case S_HASH: {
            const char* word = p;
            p = past_word(word, load(word));
            // Cut to sym_len first, as every word is.
            if (std::min(std::size_t(p - word), sym_len) == 8 &&
                std::memcmp(word, directives[DIR_INCLUDE], 8) == 0)
                p = skip_include(p);
            break;
        }
        case S_SLASH:
            if (*++p == '*') s.in_comment = 1;
            break;
        case S_QUOTE: p = skip_quoted(p); break;
        case S_DIGIT: p = word_end(p + 1); break;
        default: break; // S_PLAIN and S_WORD were taken above
        }
    }
}
