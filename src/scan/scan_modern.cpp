// The scanner of today's C (-m): the translation phases before
// preprocessing, without expanding a macro.  It runs over many lines at a
// call; a line that a backslash-newline splices to the next is left to the
// caller, who joins it with splice_add and gives it as a text of its own.
#include "scan/scan.h"

#include "run/base/settings.h"

#include <algorithm>
#include <cstring>

// The searches a vector at a time, or their plain twins.
#if defined(__SSE2__) && !defined(VOK_NO_SIMD)
#include "scan/vector_sse2.h"
#else
#include "scan/vector_plain.h"
#endif

// The 59 keywords of C23, compared on the whole word, case kept.
constexpr const char* modern_keywords[MODERN_KEYWORDS] = {
    "auto",       "break",      "case",           "char",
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

namespace {

enum modern_class : std::uint8_t {
    MC_OTHER,    // punctuation and every byte not named below
    MC_IDENT,    // a letter, "_" or "$"
    MC_DIGIT,    // "0" to "9"
    MC_DOT,      // "." may start a number
    MC_SLASH,    // may start a comment
    MC_QUOTE,    // the double and the single quote
    MC_HASH,     // a directive at the head of a line, else an operator
    MC_BLANK,    // blank, tab, form feed: the head of a line goes on
    MC_END,      // NUL, the end of the line's text
    MC_NEWLINE,  // the line feed that ends a line
    MC_BACKSLASH // punctuation, unless a line feed follows: a splice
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
    case '\\': return MC_BACKSLASH;
    case 0: return MC_END;
    default: return MC_OTHER;
    }
}

// How a run of punctuation takes a byte: 1 goes on it (punctuation and
// "#"), 2 goes on it unless a comment, a number or a splice starts there
// ("/", "." and "\\"), PUNCT_ENDS with 1 or 2 ends it.
constexpr std::uint8_t PUNCT_ENDS = 0x80;
constexpr std::uint8_t make_punct_step(int c)
{
    const std::uint8_t k = make_class(c);
    if (k == MC_OTHER || k == MC_HASH) return 1;
    if (k == MC_SLASH || k == MC_DOT || k == MC_BACKSLASH) return 2;
    // A run ends here; a single punctuator before c is stepped over with
    // the one blank that most often follows it.
    return PUNCT_ENDS | (c == ' ' ? 2 : 1);
}

constexpr std::size_t length_of(const char* k)
{
    std::size_t n = 0;
    while (k[n]) ++n;
    return n;
}

// Bit n is set when a keyword of n characters begins with c, or a
// literal's prefix ("L", "u", "U", "u8"): most words are told from every
// keyword and prefix by it, before a probe of the keyword set.  No keyword
// is longer than 15.
constexpr std::uint16_t make_special_lengths(int c)
{
    std::uint16_t bits = 0;
    for (const char* k : modern_keywords)
        if (static_cast<unsigned char>(*k) == c) bits = std::uint16_t(bits | 1u << length_of(k));
    for (const char* k : {"L", "u", "U", "u8"})
        if (static_cast<unsigned char>(*k) == c) bits = std::uint16_t(bits | 1u << length_of(k));
    return bits;
}

static_assert([] {
    for (const char* k : modern_keywords)
        if (length_of(k) > 15) return false;
    return true;
}());

// A byte's class, its punctuation step and the lengths of the keywords and
// prefixes it begins side by side: one table, whose place the scan keeps at hand.
struct byte_kind {
    std::uint8_t cls;
    std::uint8_t punct_step;
    std::uint16_t special_lengths;
};

constexpr std::array<byte_kind, 256> byte_kinds = [] {
    std::array<byte_kind, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = {make_class(c), make_punct_step(c), make_special_lengths(c)};
    return t;
}();

inline std::uint8_t cls(const char* p) { return byte_kinds[static_cast<unsigned char>(*p)].cls; }
inline std::uint8_t punct_step(unsigned char c) { return byte_kinds[c].punct_step; }
inline bool ident_char(const char* p) { return cls(p) == MC_IDENT || cls(p) == MC_DIGIT; }
inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

} // namespace

namespace {

const auto& keywords = modern_keywords;

// The keywords in a set hashed without collisions: a word is known by one
// probe of a small index, which names the keyword to compare it with, its
// first 16 bytes (zeros after it) against the word's.  The hash is of the
// word's length and those 16 bytes.  A word's first 16 bytes are read
// whole; the scan's slack after the line makes room for that.
constexpr int KEYWORD_BITS = 10;

struct alignas(16) keyword_entry {
    std::array<char, 16> text{};
};

struct keyword_table {
    std::uint64_t mul = 0;
    // A keyword's place, or that of the empty entry after the keywords.
    std::array<std::uint8_t, 1u << KEYWORD_BITS> index{};
    std::array<keyword_entry, std::size(keywords) + 1> entries{};
    std::size_t slot(std::uint64_t lo, std::uint64_t hi, std::size_t n) const
    {
        return std::size_t(((lo ^ n ^ (hi * 0xff51afd7ed558ccdull)) * mul) >> (64 - KEYWORD_BITS));
    }
};

const keyword_table keyword_set = [] {
    keyword_table t;
    for (std::size_t i = 0; i < std::size(keywords); ++i)
        std::memcpy(t.entries[i].text.data(), keywords[i], std::strlen(keywords[i]));
    auto slot_of = [&t](const keyword_entry& k) {
        std::uint64_t lo, hi;
        std::memcpy(&lo, k.text.data(), 8);
        std::memcpy(&hi, k.text.data() + 8, 8);
        return t.slot(lo, hi, std::strlen(k.text.data()));
    };
    for (t.mul = 0x9e3779b97f4a7c15ull;; t.mul += 2 * 0x632be59bd9b4e019ull) {
        t.index.fill(std::uint8_t(std::size(keywords)));
        bool clash = false;
        for (std::size_t i = 0; i < std::size(keywords) && !clash; ++i) {
            std::uint8_t& slot = t.index[slot_of(t.entries[i])];
            clash = slot != std::size(keywords);
            slot = std::uint8_t(i);
        }
        if (!clash) return t;
    }
}();

// Whether the word of n characters at text is a keyword, whose place in
// modern_keywords goes to k; n is at most 15, head the 16 bytes at text.
// The empty entry is no word.
[[gnu::always_inline]] inline bool is_keyword(const char* text, head_t head, std::size_t n,
                                              std::uint8_t& k)
{
    const auto word = word_head(text, head, n);
    k = keyword_set.index[keyword_set.slot(head_low(word), head_high(word), n)];
    return same_head(word, keyword_set.entries[k].text.data());
}

// "L", "u", "U" and "u8" right before a quote are part of the literal.
bool is_prefix(const char* w, std::size_t n)
{
    if (n == 1) return *w == 'L' || *w == 'u' || *w == 'U';
    return n == 2 && w[0] == 'u' && w[1] == '8';
}

// Past a string or character constant; p is on its opening quote.  One
// left open ends with its line, whose line feed is its last byte (the
// caller reads that line feed again as the line's end).  nullptr when a
// backslash-newline splices the line.
const char* skip_literal(const char* p)
{
    const char q = *p++;
    for (;;) {
        p = literal_stop(p, q);
        if (*p == q) return p + 1;
        // An escaped backslash may be the one that splices.
        if (*p == '\n') return p[-1] == '\\' ? nullptr : p + 1;
        if (*p == '\0') return p;
        if (p[1] == '\0') return p + 1; // a backslash at the end
        if (p[1] == '\n') return nullptr;
        p += 2;
    }
}

// A number's word may go on at a "." and at the sign after an exponent's
// letter, and at a "'" between two digits: its first byte (the bytes that
// one may be, '\'', "+", "-" and ".", are in [0x27, 0x2e]).
inline bool number_may_go_on(char c)
{
    const unsigned i = static_cast<unsigned char>(c) - 0x27u;
    return i < 8 &&
           ((1u << 0 | 1u << ('+' - 0x27) | 1u << ('-' - 0x27) | 1u << ('.' - 0x27)) >> i) & 1;
}

// Past the rest of a preprocessing number whose word ends at p, where
// number_may_go_on: it goes on over the bytes of words, "." and a sign
// after an exponent's letter, and over a "'" between two digits, a word at
// a time.
[[gnu::noinline]] const char* number_rest(const char* p)
{
    const ident_steps steps = make_ident_steps();
    for (;;) {
        const char c = *p;
        if (c != '.' &&
            !((c == '+' || c == '-') && ((p[-1] | 0x20) == 'e' || (p[-1] | 0x20) == 'p')) &&
            (c != '\'' || !digit(p[-1]) || !digit(p[1])))
            return p;
        p = past_ident(p, load(p), steps);
    }
}

// Past a preprocessing number; p is on its first digit (or its ".").
[[gnu::always_inline]] inline const char* skip_number(const char* p, const ident_steps& steps)
{
    p = past_ident(p, load(p), steps);
    return number_may_go_on(*p) ? number_rest(p) : p;
}

// The classes of the bytes after a digit that may go on its number: the
// bytes of words, ".", and the quote between two digits.
constexpr unsigned number_goes_on = 1u << MC_IDENT | 1u << MC_DIGIT | 1u << MC_DOT | 1u << MC_QUOTE;

// Past the "*/" that closes a comment, in_comment then 0; p is inside it.
// A comment that goes on past its line stops at the line feed (or at the
// end of the text), in_comment still 1.
const char* close_comment(const char* p, int& in_comment)
{
    p = close_lf_or_end(p);
    if (*p != '*') return p;
    in_comment = 0;
    return p + 2;
}

// Past blanks, tabs and comments that close on this line: at a "//", or at
// the line's end where a comment goes on past it (in_comment 1), the rest
// of the line is left to the caller.
const char* skip_space(const char* p, int& in_comment)
{
    for (;;) {
        while (blank(*p)) ++p;
        if (p[0] != '/' || p[1] != '*') return p;
        in_comment = 1;
        p = close_comment(p + 2, in_comment);
        if (in_comment) return p;
    }
}

// Past a directive's name and, for the four that name a file, the file
// operand written in "<>" or double quotes (one left open ends with its
// line); p is just past the "#".  The name (empty when none follows) goes
// to t.
const char* skip_directive(const char* p, int& in_comment, modern_token& t)
{
    t.kind = MT_DIRECTIVE;
    t.text = p;
    t.len = 0;
    p = skip_space(p, in_comment);
    if (cls(p) != MC_IDENT) return p;
    const char* name = p;
    while (ident_char(p)) ++p;
    std::string_view word(name, std::size_t(p - name));
    t.text = name;
    t.len = word.size();
    if (word != "include" && word != "include_next" && word != "import" && word != "embed")
        return p;
    const char* q = skip_space(p, in_comment);
    if (*q != '<' && *q != '"') return q;
    const char close = *q == '<' ? '>' : '"';
    for (++q; *q != close; ++q)
        if (*q == '\n' || *q == '\0') return q;
    return q + 1;
}

// Past a run of punctuation: bytes that start no other token, no blank and
// no comment.  A "#" goes on a run (only the head of a line makes one a
// directive), and so do a "/" and a "." that start nothing.
inline const char* skip_punct(const char* p)
{
    for (++p;; ++p) {
        const std::uint8_t k = punct_step(static_cast<unsigned char>(*p));
        if (k & PUNCT_ENDS) return p;
        if (k == 1) continue;
        if (*p == '/' ? p[1] == '*' || p[1] == '/' : *p == '.' ? digit(p[1]) : p[1] == '\n')
            return p;
    }
}

// Whether a keyword or a literal's prefix may be the word of n characters
// (n at most 15) at w.
inline bool may_be_special(const char* w, std::size_t n)
{
    return (byte_kinds[static_cast<unsigned char>(*w)].special_lengths >> n) & 1;
}

// Past the run of blanks that begins at p: mostly one blank, or a line's
// few tabs, a vector only for more.
inline const char* past_blanks(const char* p)
{
    if (cls(++p) == MC_BLANK && cls(++p) == MC_BLANK && cls(++p) == MC_BLANK) p = blank_end(p + 1);
    return p;
}

using batch_item = modern_batch::item;

// Where the batch began.  The line being read is found from it again only
// where that is needed (a splice, a full batch, a "#"), not kept at each
// line feed: every line feed the scan passes ends a line, told in b.ends.
struct batch_begin {
    const char* text; // where the scan began
    // The same when a line begins there, else null: the line began in an
    // earlier batch, which made sure that it is not spliced.
    const char* line;
    const char* comment_line; // the head of the last line begun in a comment
};

// The first item of the line being read; null when the line began in an
// earlier batch.
inline const batch_item* line_first(const batch_begin& at, const modern_batch& b,
                                    const batch_item* const* ends)
{
    return ends != b.ends ? ends[-1] : at.line ? b.items : nullptr;
}

// Whether p is where a line begins.
inline bool line_head_at(const batch_begin& at, const char* p)
{
    return p == at.line || (p != at.text && p[-1] == '\n');
}

// Where the line that p is in began: where the scan goes back to when a
// backslash-newline is found to splice it, the batch then cut before its
// first token.
struct line_begin {
    const char* text;
    const batch_item* first;
    int in_comment;
};

line_begin line_of(const batch_begin& at, const modern_batch& b, const batch_item* const* ends,
                   const char* p)
{
    const void* lf = ::memrchr(at.text, '\n', std::size_t(p - at.text));
    const char* const text = lf ? static_cast<const char*>(lf) + 1 : at.line;
    return {text, line_first(at, b, ends), text && text == at.comment_line};
}

// A backslash-newline is looked for only where one could hide: at each
// backslash the scan meets outside a literal (MC_BACKSLASH) or inside one
// (skip_literal), at the line feed where a comment's line ends, and after
// a "//" comment or a directive.

// The text is done: the scan stays at its end.
inline std::size_t text_done(scan_state& s, modern_batch& b, int in_comment,
                             const batch_item** ends, std::size_t found)
{
    s.in_comment = in_comment;
    s.scan_pos = s.len;
    s.line_head = true;
    b.lines = std::size_t(ends - b.ends);
    b.stop = MS_END;
    return found;
}

// The batch stops before the line that p is in, which a backslash-newline
// splices.
[[gnu::noinline]] std::size_t spliced(scan_state& s, modern_batch& b, const batch_begin& at,
                                      const batch_item** ends, const char* p)
{
    const line_begin l = line_of(at, b, ends, p);
    s.scan_pos = std::size_t(l.text - s.line);
    s.in_comment = l.in_comment;
    s.line_head = true;
    b.lines = std::size_t(ends - b.ends);
    b.stop = MS_SPLICE;
    return std::size_t(l.first - b.items);
}

// The batch is full of tokens: the scan goes on at p once its line is
// known not to be spliced.
[[gnu::noinline]] std::size_t paused(scan_state& s, modern_batch& b, const char* p, int in_comment,
                                     const batch_begin& at, const batch_item** ends,
                                     std::size_t found)
{
    if (line_first(at, b, ends)) {
        const char* const end = lf_or_end(p);
        if (*end == '\n' && end[-1] == '\\') return spliced(s, b, at, ends, p);
    }
    s.in_comment = in_comment;
    s.scan_pos = std::size_t(p - s.line);
    s.line_head = false;
    b.lines = std::size_t(ends - b.ends);
    b.stop = MS_FULL;
    return found;
}

// The batch is full of lines' ends: the scan goes on at the line that
// begins at p.
inline std::size_t paused_at_line(scan_state& s, modern_batch& b, const char* p, int in_comment,
                                  std::size_t found)
{
    s.in_comment = in_comment;
    s.scan_pos = std::size_t(p - s.line);
    s.line_head = true;
    b.lines = MODERN_BATCH;
    b.stop = MS_FULL;
    return found;
}

// The next tokens of the text, at most Room, in b.  Returns how many were
// found.  Unless Bounded, the caller knows that fewer than MODERN_BATCH
// bytes are left, and so fewer tokens and lines' ends than a batch holds.
template <std::size_t Room, bool Bounded, std::size_t Width = 0>
[[gnu::always_inline]] inline std::size_t lex_tokens(scan_state& s, modern_batch& b)
{
    // The keys' width, fixed for the commonest: the comparisons and stores
    // of a key then take no register.
    const std::size_t width = Width ? Width : std::size_t(settings.token_width);
    const char* p = s.line + s.scan_pos;
    batch_item* const out = b.items;
    batch_item* item = out;
    const batch_item** ends = b.ends;
    const ident_steps steps = make_ident_steps();
    // A line begun in an earlier batch has a token there: no "#" after it
    // starts a directive.
    batch_begin at{p, s.line_head ? p : nullptr, nullptr};
    at.comment_line = s.in_comment ? at.line : nullptr;
    // The scan is outside comments, but in the loop over the lines that a
    // comment spans (comment_lines): a line feed need not ask whether it is
    // in one.
    if (s.in_comment) {
        int open = 1;
        p = close_comment(p, open);
        if (open) goto comment_lines;
    }
    // Set at each turn of the loop; not made there, so that the loop may be
    // entered inside a comment.
    modern_token* t;
    const char* begin;
    for (;;) {
        t = &item->token;
        begin = p;
        switch (cls(p)) {
        // A run of blanks is stepped over whole: the next blank would only
        // come back here.
        case MC_BLANK:
            // Most blanks come before a word: no switch.
            p = past_blanks(p);
            if (cls(p) == MC_IDENT) goto word;
            continue;
        case MC_NEWLINE:
            *ends++ = item;
            ++p;
            if (Bounded && ends == b.ends + MODERN_BATCH)
                return paused_at_line(s, b, p, 0, std::size_t(item - out));
            continue;
        case MC_END:
            // The last line has no line feed.
            if (!line_head_at(at, p)) *ends++ = item;
            return text_done(s, b, 0, ends, std::size_t(item - out));
        case MC_SLASH:
            if (p[1] == '/') {
                p = lf_or_end(p + 2);
                if (*p == '\n' && p[-1] == '\\') return spliced(s, b, at, ends, p);
                continue;
            }
            if (p[1] == '*') {
                // A comment is no token: the head of the line goes on.
                int open = 1;
                p = close_comment(p + 2, open);
                if (open) goto comment_lines;
                continue;
            }
            t->kind = MT_PUNCT;
            p = skip_punct(p);
            break;
        case MC_HASH:
            // Only blanks and comments before the first token of the line:
            // a "#" there starts a directive.
            if (item != line_first(at, b, ends)) {
                t->kind = MT_PUNCT;
                p = skip_punct(p);
                break;
            }
            {
                int open = 0;
                p = skip_directive(p + 1, open, *t);
                // A file's name may end at its line's end.
                if (*p == '\n' && p[-1] == '\\') return spliced(s, b, at, ends, p);
                if (++item == out + Room && Bounded) return paused(s, b, p, open, at, ends, Room);
                if (open) goto comment_lines;
            }
            continue;
        case MC_QUOTE:
            t->kind = MT_LITERAL;
            if (!(p = skip_literal(p))) return spliced(s, b, at, ends, begin);
            t->text = begin;
            t->len = std::size_t(p - begin);
            p -= p[-1] == '\n'; // the end of a literal left open is its line's too
            if (++item == out + Room && Bounded) return paused(s, b, p, 0, at, ends, Room);
            continue;
        case MC_DIGIT:
            t->kind = MT_NUMBER;
            // Most numbers are one digit: no search when no byte that
            // could go on one follows.
            if ((number_goes_on >> cls(p + 1)) & 1)
                p = skip_number(p, steps);
            else
                ++p;
            t->text = begin;
            t->len = std::size_t(p - begin);
            if (++item == out + Room && Bounded) return paused(s, b, p, 0, at, ends, Room);
            // A number is most often followed by punctuation: no switch.
            if (cls(p) == MC_OTHER) goto punctuation;
            continue;
        case MC_DOT:
            if (digit(p[1])) {
                t->kind = MT_NUMBER;
                p = skip_number(p, steps);
            } else {
                t->kind = MT_PUNCT;
                p = skip_punct(p);
            }
            break;
        case MC_IDENT:
        word : {
            // Entered from the switch, or from the blanks or punctuation
            // before the word, at p: t and begin are made here again.
            modern_token* const t = &item->token;
            const char* const begin = p;
            const auto word = load(p);
            char* const key = item->key;
            std::size_t n = short_ident_length(p, word, steps);
            std::uint8_t after;
            t->text = begin;
            if (__builtin_expect(n != 0, 1)) {
                p += n;
                after = cls(p);
                t->len = n;
                if (may_be_special(begin, n)) {
                    if (after == MC_QUOTE && is_prefix(begin, n)) {
                        t->kind = MT_LITERAL;
                        if (!(p = skip_literal(p))) return spliced(s, b, at, ends, begin);
                        t->len = std::size_t(p - begin);
                        p -= p[-1] == '\n';
                        goto word_done;
                    }
                    if (std::uint8_t k; is_keyword(begin, word, n, k)) {
                        t->kind = MT_KEYWORD;
                        t->keyword = k;
                        p += after == MC_BLANK; // a keyword is most often followed by a blank
                        goto word_done;
                    }
                }
                // The key: the word cut to sym_len and blanks; "()" goes
                // in below.
                if constexpr (Width == 10)
                    put_word_key(key, begin, word, n);
                else
                    put_key(key, begin, word, std::min(n, width - 2), width);
            } else {
                // A word of 16 characters or more: no keyword and no
                // literal's prefix, its key as long as a word of 15 makes.
                n = long_ident_length(p, steps);
                p += n;
                after = cls(p);
                t->len = n;
                if constexpr (Width == 10)
                    put_word_key(key, begin, word, 15);
                else
                    put_key(key, begin, word, std::min(n, width - 2), width);
            }
            t->kind = MT_IDENT;
            // "()" after the key's word when a "(" follows after blanks,
            // tabs or form feeds.
            if (after == MC_BLANK && cls(++p) == MC_BLANK) p = blank_end(p + 1);
            if (*p == '(') std::memcpy(key + std::min(n, width - 2), "()", 2);
        word_done:
            if (++item == out + Room && Bounded) return paused(s, b, p, 0, at, ends, Room);
            // A word is most often followed by punctuation: no switch.
            if (cls(p) == MC_OTHER) goto punctuation;
            continue;
        }
        case MC_BACKSLASH:
            if (p[1] == '\n') return spliced(s, b, at, ends, p);
            [[fallthrough]];
        case MC_OTHER:
        punctuation : {
            modern_token& pt = item->token;
            pt.kind = MT_PUNCT;
            pt.text = p;
            // Most runs are one byte, and many end at a blank: stepped over
            // here, not by the switch.
            const std::uint8_t next = punct_step(static_cast<unsigned char>(p[1]));
            if (__builtin_expect(next & PUNCT_ENDS, 1)) {
                pt.len = 1;
                p += next & 3;
            } else {
                const char* const run = p;
                p = skip_punct(p);
                pt.len = std::size_t(p - run);
                p += *p == ' ';
            }
            if (++item == out + Room && Bounded) return paused(s, b, p, 0, at, ends, Room);
            if (cls(p) == MC_IDENT) goto word;
            continue;
        }
        default:
            __builtin_unreachable(); // no byte has another class
        comment_lines:
            // A comment goes on past its line: p is at the line feed, or at
            // the end of the text.  No backslash before was looked at.
            for (;;) {
                if (*p == '\0') {
                    if (!line_head_at(at, p)) *ends++ = item;
                    return text_done(s, b, 1, ends, std::size_t(item - out));
                }
                if (p != s.line && p[-1] == '\\') return spliced(s, b, at, ends, p);
                *ends++ = item;
                at.comment_line = ++p;
                if (Bounded && ends == b.ends + MODERN_BATCH)
                    return paused_at_line(s, b, p, 1, std::size_t(item - out));
                int open = 1;
                p = close_comment(p, open);
                if (!open) break;
            }
            continue;
        }
        t->text = begin;
        t->len = std::size_t(p - begin);
        if (++item == out + Room && Bounded) return paused(s, b, p, 0, at, ends, Room);
    }
}

} // namespace

bool next_modern_token(scan_state& s, modern_token& t)
{
    // The batch's own code, a token at a call; a batch full of lines' ends
    // goes on.
    static thread_local modern_batch one;
    std::size_t found;
    while (!(found = lex_tokens<1, true>(s, one)) && one.stop == MS_FULL) {
    }
    if (!found) return false;
    t = one.items[0].token;
    if (t.kind == MT_IDENT) std::memcpy(s.token, one.items[0].key, sizeof s.token);
    return true;
}

// Keys of sym_len 8 (10 characters wide) are the default's.
std::size_t modern_tokens_short(scan_state& s, modern_batch& b)
{
    if (settings.token_width == 10) return lex_tokens<MODERN_BATCH, false, 10>(s, b);
    return lex_tokens<MODERN_BATCH, false>(s, b);
}

std::size_t modern_tokens_long(scan_state& s, modern_batch& b)
{
    if (settings.token_width == 10) return lex_tokens<MODERN_BATCH, true, 10>(s, b);
    return lex_tokens<MODERN_BATCH, true>(s, b);
}

int next_modern_ident(scan_state& s)
{
    for (modern_token t; next_modern_token(s, t);)
        if (t.kind == MT_IDENT) {
            take_modern_ident(s, t);
            return 1;
        }
    return 0;
}

bool splice_add(spliced_line& l, std::string_view physical, int line_no)
{
    if (l.lines == 0) {
        l.len = 0;
        l.starts.clear();
        l.first_line = line_no;
    } else {
        l.starts.push_back(l.len);
    }
    ++l.lines;
    const bool follows = splice_follows(physical);
    if (follows) physical.remove_suffix(2);
    l.text.resize(l.len);
    l.text.append(physical);
    // A line of nothing but its line feed, after one whose splice followed
    // a backslash ("a\\" at its end), leaves that backslash before the line
    // feed, where the scan would take it for a splice still to come: the
    // logical line then ends without its line feed.
    if (!follows && physical == "\n" && l.len > 0 && l.text[l.len - 1] == '\\') l.text.pop_back();
    l.len = l.text.size();
    l.text.append(SCAN_SLACK + 1, '\0');
    return follows;
}

int splice_line_of(const spliced_line& l, std::size_t pos)
{
    auto after = std::upper_bound(l.starts.begin(), l.starts.end(), pos);
    return l.first_line + int(after - l.starts.begin());
}
