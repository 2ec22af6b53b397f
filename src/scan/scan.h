// The identifier scanner and the tables that are all it knows of C.  The
// scanner keeps no state of its own: each scan is a scan_state that the
// reading loop owns; the tables are constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    char* line = nullptr;      // the line being scanned; form feeds met are blanked in it
    std::size_t len = 0;       // its length; line[len] is a NUL
    std::size_t scan_pos = 0;  // where in line the next search begins
    int in_comment = 0;        // carried across lines (and, by default, across files)
    char token[34] = {};       // the identifier just found, sym_len + 2 characters wide
    int form_feeds = 0;        // form feeds met on this line; each starts a listing page
    std::size_t ident_pos = 0; // today's C: where in *line the identifier just found began
    bool line_head = true;     // today's C: scan_pos is where a line begins
    int block_line = 0;        // the scan of whole lines: the line scan_pos is on
};

// Readable bytes the default scan may look at past a line's terminator:
// it reads a vector at a time.
constexpr std::size_t SCAN_SLACK = 16;

// Points the scan at a new line: scan_pos and form_feeds start at 0.
// line[len] is its first NUL, and SCAN_SLACK bytes after it can be read.
void scan_line(scan_state& s, char* line, std::size_t len);
// 1 when an identifier was found (in s.token), 0 at the end of the line.
// The token holds at most sym_len characters, "()" when a call, and blanks
// up to sym_len + 2 characters, then a terminator.
int next_ident(scan_state& s);

// The identifiers of a line a batch at a time, for the reading loop: a call
// for a line, not one for each identifier.
constexpr std::size_t IDENT_BATCH = 256;

struct ident_batch {
    // Each token as next_ident() leaves it in s.token.
    char keys[IDENT_BATCH][sizeof(scan_state::token)];
    // The scan of whole lines: the line each was found on.
    int lines[IDENT_BATCH];
};

// Points the scan at a new line, as scan_line() does, and puts its first
// identifiers in b, in the order next_ident() finds them; their count,
// IDENT_BATCH when more may follow.  next_idents() goes on after a full
// batch.
std::size_t line_idents(scan_state& s, char* line, std::size_t len, ident_batch& b);
std::size_t next_idents(scan_state& s, ident_batch& b);

constexpr std::size_t LINES_SLACK = 64;

// The identifiers of many whole lines a batch at a time, with the line of
// each: a call for many lines, not one for each.  The lines are scanned as
// line_idents() scans them one after the other; every one ends in a LF and
// none holds a NUL.  text[len] is a NUL, and LINES_SLACK bytes after it can
// be read.  Form feeds are left as they are: only a listing needs them.
// first_line is the number of the first line; s.block_line is that of the
// line the scan is on, one past the last when it is done.
void lines_start(scan_state& s, char* text, std::size_t len, int first_line);
// The next identifiers, IDENT_BATCH when more may follow.
std::size_t lines_idents(scan_state& s, ident_batch& b);
// lines_idents() is built for the processor's widest vectors too, and runs
// the widest build the processor has.  Every build it can run, the widest
// first (for the tests: all give the same).
using lines_idents_fn = std::size_t (*)(scan_state& s, ident_batch& b);
const std::vector<lines_idents_fn>& lines_idents_builds();

// ---- today's C (-m) ----------------------------------------------------
// Reads C as the translation phases before preprocessing do: lines spliced
// at a backslash-newline, "//" comments, the keywords of C23, preprocessing
// numbers, prefixed literals and directives written with blanks or
// comments around the "#".  A form feed counts as a blank.

// Points the scan at new text: whole lines, which the scan reads one after
// the other, each line feed ending a logical line.  A line that ends in a
// backslash-newline is not read: the scan stops at its start (MS_SPLICE),
// and the caller joins it to the lines it splices.  text[len] is its first
// NUL, and SCAN_SLACK bytes after it can be read.
inline void modern_line(scan_state& s, char* text, std::size_t len)
{
    s.line = text;
    s.len = len;
    s.scan_pos = 0;
    s.form_feeds = 0;
    s.line_head = true;
}

// The tokens of a logical line, comments and blanks left out.
enum modern_kind : std::uint8_t {
    MT_IDENT,     // an identifier: a name that is no keyword
    MT_KEYWORD,   // one of the keywords of C23
    MT_NUMBER,    // a preprocessing number
    MT_LITERAL,   // a string or character constant, with its prefix
    MT_PUNCT,     // a run of punctuation
    MT_DIRECTIVE, // the "#" that starts a directive, with the directive's name
};

// A token: its kind and where it stands in the scan's line.
//
// Punctuation comes as whole runs, not as C's punctuators: a token MT_PUNCT
// is every byte up to the next blank, comment or token of another kind
// (");", "->", "[[", "})" are one token each), so that a line of
// punctuation costs one step, not one a byte.  A reader of C's operators
// reads the run byte by byte.  A "#" that does not start a directive is
// punctuation too.
//
// MT_DIRECTIVE spans the directive's name ("define" in "# /**/ define X"),
// empty when no name follows the "#"; the "<...>" or "\"...\"" operand of
// include, include_next, import and embed is passed over with it.  The rest
// of the logical line is the directive's.
struct modern_token {
    const char* text = nullptr;
    std::size_t len = 0;
    modern_kind kind = MT_PUNCT;
    std::uint8_t keyword = 0; // MT_KEYWORD: its place in modern_keywords
};

// The keywords of C23.
constexpr std::size_t MODERN_KEYWORDS = 59;
extern const char* const modern_keywords[MODERN_KEYWORDS];

// True when a token was found (in t; s.scan_pos is then past it), false at
// the end of the text or before a line that a backslash-newline splices.
// An identifier's key is made in s.token as it is found, and s.scan_pos is
// then past the blanks after it.  The ends of lines are not told.
bool next_modern_token(scan_state& s, modern_token& t);
// Makes the identifier token t, the one just found, the scan's: s.token and
// s.ident_pos as next_modern_ident() leaves them.
inline void take_modern_ident(scan_state& s, const modern_token& t)
{
    s.ident_pos = std::size_t(t.text - s.line);
}
// The identifiers of the text, one per call, the other tokens dropped: 1
// when one was found (in s.token, beginning at s.ident_pos), 0 at the end
// (as next_modern_token() ends).
int next_modern_ident(scan_state& s);

// The tokens of the text a batch at a time, for a loop that takes every
// token and every line's end: a call for many lines, not for each token or
// line, and the scan's state stays in the processor's registers from token
// to token.
constexpr std::size_t MODERN_BATCH = 1024;

// Why a batch ended.
enum modern_stop : std::uint8_t {
    MS_FULL,   // it is full (of tokens or of lines' ends): more may follow
    MS_END,    // the text is done
    MS_SPLICE, // a line that a backslash-newline splices begins at s.scan_pos
};

struct modern_batch {
    struct item {
        modern_token token;
        // An identifier's key, as s.token holds it after next_modern_token()
        // (sym_len + 2 characters and a NUL, at most 34 bytes).
        char key[40];
    };
    item items[MODERN_BATCH];
    // The ends of lines met: the i-th comes right before the item ends[i]
    // (which may be past the batch's last).
    const item* ends[MODERN_BATCH];
    std::size_t lines = 0; // how many
    modern_stop stop = MS_END;
};

// The next tokens of the text, in b, as next_modern_token() finds them,
// and the ends of the lines among them; their count.  A line's end is its
// line feed, or the end of the text after a line that has none.  A token
// takes a byte at least: with fewer bytes left than a batch holds, the scan
// counts neither tokens nor lines' ends (modern_tokens_short); else it
// stops when the batch is full of either.  A line spliced to the next is
// told (MS_SPLICE) before any of its tokens is given: the batch stops at
// its start, or, when the line is longer than a batch, before its first
// batch is given.
std::size_t modern_tokens_short(scan_state& s, modern_batch& b);
std::size_t modern_tokens_long(scan_state& s, modern_batch& b);
inline std::size_t next_modern_tokens(scan_state& s, modern_batch& b)
{
    if (s.len - s.scan_pos < MODERN_BATCH) return modern_tokens_short(s, b);
    return modern_tokens_long(s, b);
}

// A logical line: physical lines joined where a backslash ends one.  The
// backslash-newlines are taken out; `starts` remembers where in `text` each
// physical line after the first begins, so that an identifier can be
// counted on the line of its first character.  The text is `len` bytes,
// followed by SCAN_SLACK + 1 NULs for the scan.
struct spliced_line {
    std::string text;
    std::size_t len = 0;
    std::vector<std::size_t> starts;
    int first_line = 0; // number of the first physical line
    int lines = 0;      // physical lines joined so far
};

// Appends the next physical line (with its line feed, if it has one).
// True when the logical line goes on into the next physical line.
bool splice_add(spliced_line& l, std::string_view physical, int line_no);
// The physical line number of the character at text[pos].
int splice_line_of(const spliced_line& l, std::size_t pos);
// True when the physical line ends in a backslash-newline.
inline bool splice_follows(std::string_view physical)
{
    std::size_t n = physical.size();
    return n >= 2 && physical[n - 1] == '\n' && physical[n - 2] == '\\';
}
