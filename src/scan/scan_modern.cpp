// The scanner of today's C (-m): the translation phases before
// preprocessing, without expanding a macro.  It runs on logical lines, the
// backslash-newlines already taken out by splice_add.
#include "scan/scan.h"

#include "run/base/settings.h"

#include <algorithm>
#include <cstring>

namespace {

enum modern_class : std::uint8_t {
    MC_OTHER,  // punctuation and every byte not named below
    MC_IDENT,  // a letter, "_" or "$"
    MC_DIGIT,  // "0" to "9"
    MC_DOT,    // "." may start a number
    MC_SLASH,  // may start a comment
    MC_QUOTE,  // the double and the single quote
    MC_HASH,   // a directive at the head of a line, else an operator
    MC_BLANK,  // blank, tab, form feed: the head of a line goes on
    MC_END,    // NUL, the end of the line's text
    MC_NEWLINE // the line feed that ends a line
};

constexpr std::uint8_t make_class(int c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$') return MC_IDENT;
    if (c >= '0' && c <= '9') return MC_DIGIT;
    switch (c) {
    case '.': return MC_DOT;
    case '/': return MC_SLASH;
    case '"':
    case '\'': return MC_QUOTE;
    case '#': return MC_HASH;
    case ' ':
    case '\t':
    case '\f': return MC_BLANK;
    case '\n': return MC_NEWLINE;
    case 0: return MC_END;
    default: return MC_OTHER;
    }
}

constexpr std::array<std::uint8_t, 256> mclass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[std::size_t(c)] = make_class(c);
    return t;
}();

inline std::uint8_t cls(const char* p) { return mclass[static_cast<unsigned char>(*p)]; }
inline bool ident_char(const char* p) { return cls(p) == MC_IDENT || cls(p) == MC_DIGIT; }
inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The 59 keywords of C23, compared on the whole word, case kept.
const char* const keywords[] = {"auto",       "break",      "case",           "char",
                                "const",      "continue",   "default",        "do",
                                "double",     "else",       "enum",           "extern",
                                "float",      "for",        "goto",           "if",
                                "int",        "long",       "register",       "return",
                                "short",      "signed",     "sizeof",         "static",
                                "struct",     "switch",     "typedef",        "union",
                                "unsigned",   "void",       "volatile",       "while",
                                "inline",     "restrict",   "_Bool",          "_Complex",
                                "_Imaginary", "_Alignas",   "_Alignof",       "_Atomic",
                                "_Generic",   "_Noreturn",  "_Static_assert", "_Thread_local",
                                "alignas",    "alignof",    "bool",           "constexpr",
                                "false",      "nullptr",    "static_assert",  "thread_local",
                                "true",       "typeof",     "typeof_unqual",  "_BitInt",
                                "_Decimal32", "_Decimal64", "_Decimal128"};

constexpr std::size_t LONGEST_KEYWORD = 14;

// A word of 2 to 16 characters as two 64-bit words, zero-filled.
struct word16 {
    std::uint64_t lo = 0, hi = 0;
    bool operator==(const word16&) const = default;
};

word16 pack(const char* text, std::size_t n)
{
    word16 w;
    std::memcpy(&w.lo, text, std::min<std::size_t>(n, 8));
    if (n > 8) std::memcpy(&w.hi, text + 8, n - 8);
    return w;
}

// The keywords by length, each compared as a whole against a word of its length.
const auto keywords_by_length = [] {
    std::array<std::vector<word16>, LONGEST_KEYWORD + 1> t;
    for (const char* k : keywords) t[std::strlen(k)].push_back(pack(k, std::strlen(k)));
    return t;
}();

bool is_keyword(const char* text, std::size_t n)
{
    if (n < 2 || n > LONGEST_KEYWORD) return false;
    word16 w = pack(text, n);
    for (const word16& k : keywords_by_length[n])
        if (k == w) return true;
    return false;
}

// "L", "u", "U" and "u8" right before a quote are part of the literal.
bool is_prefix(const char* w, std::size_t n)
{
    if (n == 1) return *w == 'L' || *w == 'u' || *w == 'U';
    return n == 2 && w[0] == 'u' && w[1] == '8';
}

// Past a string or character constant; p is on its opening quote.  One
// left open ends at the end of the line.
const char* skip_literal(const char* p)
{
    const char q = *p++;
    for (;; ++p) {
        if (*p == q) return p + 1;
        if (*p == '\0') return p;
        if (*p == '\\' && p[1] != '\0') ++p;
    }
}

// Past a preprocessing number; p is on its first digit (or its ".").
const char* skip_number(const char* p)
{
    for (++p;; ++p) {
        char c = *p;
        if ((c == '+' || c == '-') && (p[-1] | 0x20) == 'e') continue;
        if ((c == '+' || c == '-') && (p[-1] | 0x20) == 'p') continue;
        if (c == '\'' && digit(p[-1]) && digit(p[1])) continue;
        if (!ident_char(p) && c != '.') return p;
    }
}

// Past the "*/" that closes a comment; p is inside it.  nullptr when the
// comment goes on past the line.
const char* close_comment(const char* p, int& in_comment)
{
    for (;; ++p) {
        p = std::strchr(p, '*');
        if (!p) return nullptr;
        if (p[1] == '/') {
            in_comment = 0;
            return p + 2;
        }
    }
}

// Past blanks, tabs and comments that close on this line; nullptr when the
// rest of the line is a comment (in_comment tells which kind).
const char* skip_space(const char* p, int& in_comment)
{
    for (;;) {
        while (blank(*p)) ++p;
        if (p[0] != '/' || (p[1] != '*' && p[1] != '/')) return p;
        if (p[1] == '/') return nullptr;
        in_comment = 1;
        p = close_comment(p + 2, in_comment);
        if (!p) return nullptr;
    }
}

// Past a directive's name and, for the four that name a file, the file
// operand written in "<>" or double quotes; p is just past the "#".
const char* skip_directive(const char* p, int& in_comment)
{
    p = skip_space(p, in_comment);
    if (!p || cls(p) != MC_IDENT) return p;
    const char* name = p;
    while (ident_char(p)) ++p;
    std::string_view word(name, std::size_t(p - name));
    if (word != "include" && word != "include_next" && word != "import" && word != "embed")
        return p;
    const char* q = skip_space(p, in_comment);
    if (!q || (*q != '<' && *q != '"')) return q;
    const char close = *q == '<' ? '>' : '"';
    const char* end = std::strchr(q + 1, close);
    return end ? end + 1 : q + std::strlen(q);
}

// Fills s.token with the word's first sym_len characters, "()" when a
// "(" follows after blanks or tabs, and blanks; returns the position after
// the blanks.
const char* make_token(scan_state& s, const char* word, const char* end)
{
    const std::size_t width = std::size_t(settings.token_width);
    std::size_t n = std::min(std::size_t(end - word), width - 2);
    std::memcpy(s.token, word, n);
    while (blank(*end)) ++end;
    if (*end == '(') {
        s.token[n++] = '(';
        s.token[n++] = ')';
    }
    std::memset(s.token + n, ' ', width - n);
    s.token[width] = '\0';
    return end;
}

} // namespace

void modern_line(scan_state& s, char* line, std::size_t len)
{
    s.line = line;
    s.len = len;
    s.scan_pos = 0;
    s.form_feeds = 0;
    s.line_head = true;
}

int next_modern_ident(scan_state& s)
{
    const char* const line = s.line;
    const char* p = line + s.scan_pos;
    for (;;) {
        if (s.in_comment && !(p = close_comment(p, s.in_comment))) break;
        switch (cls(p)) {
        // Runs of blanks and of punctuation are stepped over whole: the
        // next byte of the same class would only come back here.
        case MC_BLANK:
            do ++p;
            while (cls(p) == MC_BLANK);
            continue;
        case MC_END:
        case MC_NEWLINE: break;
        case MC_SLASH:
            if (p[1] == '/') break;
            if (p[1] == '*') {
                // A comment is no token: the head of the line goes on.
                s.in_comment = 1;
                p += 2;
                continue;
            }
            ++p;
            s.line_head = false;
            continue;
        case MC_HASH:
            if (!s.line_head) {
                ++p;
                continue;
            }
            s.line_head = false;
            if (!(p = skip_directive(p + 1, s.in_comment))) break;
            continue;
        case MC_QUOTE:
            p = skip_literal(p);
            s.line_head = false;
            continue;
        case MC_DIGIT:
            p = skip_number(p);
            s.line_head = false;
            continue;
        case MC_DOT:
            p = digit(p[1]) ? skip_number(p) : p + 1;
            s.line_head = false;
            continue;
        case MC_IDENT: {
            s.line_head = false;
            const char* word = p;
            do ++p;
            while (ident_char(p));
            const std::size_t n = std::size_t(p - word);
            if ((*p == '"' || *p == '\'') && is_prefix(word, n)) {
                p = skip_literal(p);
                continue;
            }
            if (is_keyword(word, n)) continue;
            s.ident_pos = std::size_t(word - line);
            s.scan_pos = std::size_t(make_token(s, word, p) - line);
            return 1;
        }
        default:
            do ++p;
            while (cls(p) == MC_OTHER);
            s.line_head = false;
            continue;
        }
        break; // the end of the line, or a comment that runs to it
    }
    s.scan_pos = s.len;
    return 0;
}

bool splice_add(spliced_line& l, std::string_view physical, int line_no)
{
    if (l.lines == 0) {
        l.text.clear();
        l.starts.clear();
        l.first_line = line_no;
    } else {
        l.starts.push_back(l.text.size());
    }
    ++l.lines;
    const bool follows = splice_follows(physical);
    if (follows) physical.remove_suffix(2);
    l.text.append(physical);
    return follows;
}

int splice_line_of(const spliced_line& l, std::size_t pos)
{
    auto after = std::upper_bound(l.starts.begin(), l.starts.end(), pos);
    return l.first_line + int(after - l.starts.begin());
}
