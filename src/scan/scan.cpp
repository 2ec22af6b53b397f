// The default scanner: the character classes, the reserved words and
// directives, and the search of a line for its identifiers.
#include "scan/scan.h"

#include "run/base/settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// The searches a vector at a time, or their plain twins.
#if defined(__SSE2__) && !defined(VOK_NO_SIMD)
#include "scan/vector_sse2.h"
#else
#include "scan/vector_plain.h"
#endif
// And a window of the scan of whole lines for processors with AVX2,
// chosen as the program starts.
#if defined(__x86_64__) && defined(__SSE2__) && !defined(VOK_NO_SIMD)
#define VOK_LINES_AVX2 1
#include "scan/vector_avx2.h"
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

constexpr const char* reserved_words[28] = {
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
    constexpr std::size_t slot(std::uint64_t w) const
    {
        return std::size_t((w * mul) >> (64 - RESERVED_BITS));
    }
};

// A word's characters as one number, as a load of them from memory gives
// it.
constexpr std::uint64_t word_value(const char* word)
{
    std::uint64_t v = 0;
    for (int i = 0; word[i] != '\0'; ++i) {
        const int shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
        v |= std::uint64_t(static_cast<unsigned char>(word[i])) << shift;
    }
    return v;
}

// Made as the program is compiled, so that the multiplier is a constant of
// the code that probes the set.
constexpr reserved_table reserved_set = [] {
    reserved_table t;
    for (t.mul = 0x9e3779b97f4a7c15ull;; t.mul += 2 * 0x632be59bd9b4e019ull) {
        t.slots = {};
        bool clash = false;
        for (const char* word : reserved_words) {
            const std::uint64_t v = word_value(word);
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

// For each byte, bit n set when a reserved word of n characters begins
// with it: most words need no probe of the set.
const auto reserved_lengths = [] {
    std::array<std::uint64_t, 256> t{};
    for (const char* word : reserved_words)
        t[static_cast<unsigned char>(word[0])] |= std::uint64_t(1) << std::strlen(word);
    return t;
}();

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

// Completes the token after the identifier's n characters, "()" when a
// "(" follows its blanks; p is just past the identifier.  The key is
// already in token, ended at its width.
const char* mark_function(char* token, const char* p, std::size_t n)
{
    while (*p == ' ') ++p;
    if (*p == '(') {
        token[n] = '(';
        token[n + 1] = ')';
    }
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

namespace {

// Characters of the token an identifier keeps.
inline std::size_t sym_len_of(const scan_state& s)
{
    return std::min(std::size_t(settings.sym_len), sizeof s.token - 2);
}

// The end of a plain run longer than a few bytes: out of line, so that the
// search's constants are not held in registers from one identifier to the
// next.
[[gnu::noinline]] const char* long_plain_end(const char* p) { return plain_end(p); }

// Bytes of a plain run told one at a time before a search of 16.
constexpr int PLAIN_STEPS = 6;

// The next identifier at or after p, which is in no comment: its token
// made in `token`, and where the scan goes on (past the blanks after it);
// nullptr at the line's end.  A comment is passed over where it opens, so
// that the scan is in none from one identifier to the next.  sym_len and
// width are the token's, read once for a batch.  Inlined in
// each loop over the identifiers, so that the scan's state stays in
// registers from one to the next.
[[gnu::always_inline]] inline const char* find_ident(scan_state& s, const char* p, char* token,
                                                     const std::size_t sym_len,
                                                     const std::size_t width)
{
    char* const line = s.line;
    for (;;) {
        std::uint8_t next = step(p);
        // Most plain runs are a few bytes long (a blank, "(", ", "): those
        // bytes are told one at a time, before a search of 16.  Most end
        // where a word begins: one test, not a second pass through the
        // switch.
        for (int k = 0; next == S_PLAIN && k < PLAIN_STEPS; ++k) next = step(++p);
        if (next == S_PLAIN) next = step(p = long_plain_end(p + 1));
        if (next == S_WORD) {
            const char* word = p;
            const auto head = load(word);
            p = past_word_fast(word, head);
            const std::size_t n = std::min(std::size_t(p - word), sym_len);
            // A word of a length no reserved word with its first byte has
            // is no reserved word; else it is compared as one 64-bit word
            // (the reserved words are 2 to 8 characters long).
            if ((reserved_lengths[static_cast<unsigned char>(*word)] >> n & 1) &&
                is_reserved_word(first_word(word, head) & first_bytes[n]))
                continue;
            put_key(token, word, head, n, width);
            return mark_function(token, p, n);
        }
        switch (next) {
        case S_END: return nullptr;
        case S_FORM_FEED:
            line[p - line] = ' ';
            ++s.form_feeds;
            p = long_plain_end(p + 1);
            break;
        case S_HASH: {
            const char* word = p;
            p = past_word_fast(word, load(word));
            // Cut to sym_len first, as every word is.
            if (std::min(std::size_t(p - word), sym_len) == 8 &&
                std::memcmp(word, directives[DIR_INCLUDE], 8) == 0)
                p = skip_include(p);
            break;
        }
        case S_SLASH:
            if (*++p != '*') break;
            s.in_comment = 1;
            if (!(p = skip_comment(s, p))) return nullptr;
            break;
        case S_QUOTE: p = skip_quoted(p); break;
        case S_DIGIT: p = past_word_fast(p, load(p)); break;
        default: break; // S_PLAIN, S_WORD and S_END were taken above
        }
    }
}

} // namespace

int next_ident(scan_state& s)
{
    const char* p = s.line + s.scan_pos;
    if (s.in_comment && !(p = skip_comment(s, p))) return 0;
    if (!(p = find_ident(s, p, s.token, sym_len_of(s), std::size_t(settings.token_width))))
        return 0;
    s.scan_pos = std::size_t(p - s.line);
    return 1;
}

namespace {

// Fills b from where the scan stands.
[[gnu::always_inline]] inline std::size_t fill_batch(scan_state& s, ident_batch& b)
{
    const char* p = s.line + s.scan_pos;
    if (s.in_comment && !(p = skip_comment(s, p))) return 0;
    const std::size_t sym_len = sym_len_of(s), width = std::size_t(settings.token_width);
    for (std::size_t n = 0; n < IDENT_BATCH; ++n)
        if (!(p = find_ident(s, p, b.keys[n], sym_len, width))) return n;
    s.scan_pos = std::size_t(p - s.line);
    return IDENT_BATCH;
}

} // namespace

std::size_t line_idents(scan_state& s, char* line, std::size_t len, ident_batch& b)
{
    scan_line(s, line, len);
    return fill_batch(s, b);
}

std::size_t next_idents(scan_state& s, ident_batch& b) { return fill_batch(s, b); }

// ---- many whole lines at a call ----------------------------------------
// The scan goes from one byte it does not step over to the next by the
// bits of a window of 64 bytes, and finds a word's end in them: a plain
// run costs no step a byte.  A line feed is told where the scan meets it:
// every search of this scan stops at one, and a comment counts those it
// spans.

namespace {

// reserved_lengths, with every length for a digit: a number is passed over
// by the test that finds a reserved word, at no cost to other words.
const auto passed_lengths = [] {
    std::array<std::uint64_t, 256> t = reserved_lengths;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = ~std::uint64_t(0);
    return t;
}();

// The "/" that closes the comment p is in, at the first "*/" at or after
// p (the "/" may open the next one), found by `close` (as close_lf_or_end()
// finds it); line counts the line feeds passed.  nullptr when the text ends
// first.
template <const char* (*close)(const char*)>
[[gnu::always_inline]] inline const char* lines_comment(const char* p, int& line)
{
    for (;;) {
        p = close(p);
        if (*p == '*') return p + 1;
        if (*p == '\0') return nullptr;
        ++line;
        ++p;
    }
}

// Past the constant opened at p, or at the line feed that ends it unclosed.
const char* lines_quoted(const char* p)
{
    const char q = *p++;
    for (;;) {
        p = literal_stop(p, q);
        if (*p == q) return p + 1;
        if (*p != '\\') return p;
        if (p[1] == '\n') return p + 1;
        p += 2;
    }
}

// Skips an "#include" operand as skip_include() does, stopping at the line
// feed.
const char* lines_include(const char* p)
{
    while (*p == ' ') ++p;
    if (*p == '\n') return p;
    const char d = *p++;
    while (*p != d && *p != '\n') ++p;
    return p;
}

// The length of the word at p, byte `at` of the window at base: its
// bytes from there on are the window's word bits, the first taken as it
// is when it is no word's byte ("#").  Past the window, the word is
// followed a vector at a time.
[[gnu::always_inline]] inline std::size_t word_length(const char* p, const char* base,
                                                      std::uint64_t word, std::size_t at,
                                                      bool first_in_word = true)
{
    std::uint64_t ends = ~word >> at;
    if (!first_in_word) ends &= ~std::uint64_t(1);
    if (__builtin_expect(ends != 0, 1)) return std::size_t(__builtin_ctzll(ends));
    return std::size_t(word_end(base + 64) - p);
}

} // namespace

void lines_start(scan_state& s, char* text, std::size_t len, int first_line)
{
    scan_line(s, text, len);
    s.block_line = first_line;
}

namespace {

// The window that holds p: the windows are laid from the text's start, 64
// bytes apart, so that no byte is classed twice.
inline const char* window_base(const char* text, const char* p)
{
    return text + (std::size_t(p - text) & ~std::size_t(63));
}

// The scan, for a window of either build; short_keys when the keys are 10
// wide and hold 8 characters, the default, whose key is one store.
template <window_bits (*window)(const char*), const char* (*close)(const char*), bool short_keys>
[[gnu::always_inline]] inline std::size_t scan_lines(scan_state& s, ident_batch& b)
{
    const char* const text = s.line;
    const char* const end = text + s.len;
    const char* p = text + s.scan_pos;
    int line = s.block_line;
    std::size_t found = 0;
    if (s.in_comment) {
        if (!(p = lines_comment<close>(p, line)))
            p = end;
        else
            s.in_comment = 0;
    }
    const std::size_t sym_len = short_keys ? 8 : sym_len_of(s);
    const std::size_t width = short_keys ? 10 : std::size_t(settings.token_width);
    const char* base = window_base(text, p);
    window_bits w = window(base);
    // The window's stops at or after where the scan goes on.
    std::uint64_t rest = w.stop & (~std::uint64_t(0) << (p - base));
    // The scan goes on at q: in this window or a later one.
    auto go_on = [&](const char* q) {
        if (std::size_t(q - base) >= 64) w = window(base = window_base(text, q));
        rest = w.stop & (~std::uint64_t(0) << (q - base));
    };
    // Every line ends in a LF, a stop: the scan ends at the last, or in a
    // comment that the text does not close.
    for (bool more = *p != '\0'; more;) {
        while (!rest) {
            w = window(base += 64);
            rest = w.stop;
        }
        const std::size_t at = std::size_t(__builtin_ctzll(rest));
        p = base + at;
        const unsigned char c = static_cast<unsigned char>(*p);
        if (w.word >> at & 1) {
            // A word: a number's is passed over.
            const char* const word = p;
            const std::size_t len = word_length(word, base, w.word, at);
            p = word + len;
            const std::size_t n = std::min(len, sym_len);
            if ((passed_lengths[c] >> n & 1) &&
                (unsigned(c - '0') < 10 ||
                 is_reserved_word(first_word(word, load(word)) & first_bytes[n]))) {
                go_on(p);
                continue;
            }
            char* const token = b.keys[found];
            if (short_keys)
                put_short_key(token, word, load(word), n);
            else
                put_key(token, word, load(word), n, width);
            p = mark_function(token, p, n);
            b.lines[found] = line;
            go_on(p);
            more = ++found != IDENT_BATCH;
            continue;
        }
        if (c == '\n') {
            ++line;
            more = *++p != '\0';
            rest &= rest - 1;
            continue;
        }
        if (c == '/') {
            if (p[1] != '*') {
                rest &= rest - 1;
            } else if (!(p = lines_comment<close>(p + 1, line))) {
                s.in_comment = 1;
                p = end;
                more = false;
            } else {
                go_on(p);
            }
            continue;
        }
        if (c == '#') {
            const char* const word = p;
            p += word_length(p, base, w.word, at, false);
            if (std::min(std::size_t(p - word), sym_len) == 8 &&
                std::memcmp(word, directives[DIR_INCLUDE], 8) == 0)
                p = lines_include(p);
        } else {
            p = lines_quoted(p); // '"' or "'"
        }
        go_on(p);
    }
    s.scan_pos = std::size_t(p - text);
    s.block_line = line;
    return found;
}

// The keys the settings ask for.
template <window_bits (*window)(const char*), const char* (*close)(const char*)>
[[gnu::always_inline]] inline std::size_t scan_lines_for(scan_state& s, ident_batch& b)
{
    if (sym_len_of(s) == 8 && settings.token_width == 10)
        return scan_lines<window, close, true>(s, b);
    return scan_lines<window, close, false>(s, b);
}

std::size_t lines_idents_base(scan_state& s, ident_batch& b)
{
    return scan_lines_for<window_at, close_lf_or_end>(s, b);
}

#ifdef VOK_LINES_AVX2
[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] std::size_t lines_idents_avx2(scan_state& s,
                                                                             ident_batch& b)
{
    return scan_lines_for<window_at_avx2, close_lf_or_end_avx2>(s, b);
}

bool has_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}

const std::vector<lines_idents_fn> lines_builds = [] {
    std::vector<lines_idents_fn> builds{lines_idents_base};
    if (has_avx2()) builds.insert(builds.begin(), lines_idents_avx2);
    return builds;
}();
#else
const std::vector<lines_idents_fn> lines_builds{lines_idents_base};
#endif

// The widest build this processor runs.
const lines_idents_fn lines_best = lines_builds.front();

} // namespace

std::size_t lines_idents(scan_state& s, ident_batch& b) { return lines_best(s, b); }

const std::vector<lines_idents_fn>& lines_idents_builds() { return lines_builds; }
