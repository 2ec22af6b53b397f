// The rules of today's C (-m) written out again for the fuzz target
// fuzz_modern: a different road to the same identifiers.  Where vok joins
// spliced lines and scans each logical line, the model walks the whole file
// as one stream of characters, each knowing its physical line, with the
// backslash-newlines left out, and keeps all its state in one loop.
#pragma once

#include "fuzz_check.h"

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Compares the whole spelling, case included, so a word that merely begins with a keyword does not
// match. word() therefore asks before it cuts the name to sym_len.
inline bool modern_keyword(std::string_view w)
{
    static const char* const words[] = {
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
    for (const char* k : words)
        if (w == k) return true;
    return false;
}

// The physical lines of a file read with -m: CR LF gives LF and a Ctrl-Z is
// a character; a NUL ends a line's text, which keeps its line feed.
inline std::vector<std::string> modern_text_lines(std::string_view p)
{
    // Starting with one empty line keeps lines.back() valid from the first character on.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Drops the CR only when a line feed follows directly; a lone CR stays in the text.
        if (p[i] == '\r' && i + 1 < p.size() && p[i + 1] == '\n') continue;
        lines.back().push_back(p[i]);
        if (p[i] == '\n') lines.emplace_back();
    }
    // A final line feed has opened a line that holds nothing: "a\n" gives one line, not two, and
    // an empty file gives none.
    if (lines.back().empty()) lines.pop_back();
    for (std::string& l : lines) {
        std::size_t nul = l.find('\0');
        if (nul == std::string::npos) continue;
        // Must be read before the cut, since resize() removes the line feed together with all that
        // follows the NUL.
        bool nl = l.back() == '\n';
        l.resize(nul);
        if (nl) l.push_back('\n');
    }
    return lines;
}

struct modern_occurrence {
    int line;
    std::string token; // sym_len + 2 characters
    bool operator==(const modern_occurrence&) const = default;
};

// The constructor builds text once; occurrences() then walks it with an index that each helper
// takes and returns moved on. The helpers stop at a line feed without consuming it, so that the
// main loop sees every line end.
struct modern_model {
    struct ch {
        unsigned char c;
        int line;
    };
    std::vector<ch> text; // the file with its backslash-newlines taken out
    std::size_t sym_len = 8;

    explicit modern_model(const std::vector<std::string>& lines, std::size_t len) : sym_len(len)
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            for (std::size_t j = 0; j < l.size(); ++j) {
                if (l[j] == '\\' && j + 2 == l.size() && l[j + 1] == '\n') break;
                text.push_back({static_cast<unsigned char>(l[j]), int(i) + 1});
            }
        }
    }

    // Gives 0 past the end, so that look-aheads such as at(k + 1) need no bounds check.
    unsigned char at(std::size_t k) const { return k < text.size() ? text[k].c : 0; }
    bool line_end(std::size_t k) const { return k >= text.size() || text[k].c == '\n'; }
    static bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\f'; }
    static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

    // Past blanks and comments that close on the line.  Sets in_comment
    // and stops at the opening of one that does not; stops at a "//".
    std::size_t skip_space(std::size_t k, bool& in_comment) const
    {
        for (;;) {
            while (blank(at(k))) ++k;
            if (at(k) != '/' || at(k + 1) != '*') return k;
            std::size_t e = k + 2;
            while (!line_end(e) && !(at(e) == '*' && at(e + 1) == '/')) ++e;
            if (line_end(e)) {
                in_comment = true;
                // The caller's main loop goes on from inside the comment, over the line feed and
                // into later lines.
                return k + 2;
            }
            k = e + 2;
        }
    }

    std::vector<modern_occurrence> occurrences() const
    {
        std::vector<modern_occurrence> out;
        bool head = true, in_comment = false;
        std::size_t k = 0;
        while (k < text.size()) {
            unsigned char c = at(k);
            // Tested before in_comment, so a line that begins inside a comment also sets head, and
            // a # after the comment's close can start a directive. Blanks and comments leave head
            // alone.
            if (c == '\n') {
                head = true;
                ++k;
            } else if (in_comment) {
                if (c == '*' && at(k + 1) == '/') {
                    in_comment = false;
                    k += 2;
                } else {
                    ++k;
                }
            } else if (blank(c)) {
                ++k;
            } else if (c == '/' && at(k + 1) == '/') {
                while (!line_end(k)) ++k;
            } else if (c == '/' && at(k + 1) == '*') {
                in_comment = true;
                k += 2;
            } else if (c == '#' && head) {
                head = false;
                k = directive(k + 1, in_comment);
            } else if (c == '"' || c == '\'') {
                head = false;
                // The letters in a literal must not reach word(), or they would be recorded as
                // identifiers.
                k = literal(k);
            } else if (digit(c) || (c == '.' && digit(at(k + 1)))) {
                head = false;
                k = number(k);
            } else if (ident_start(c)) {
                head = false;
                k = word(k, out);
            } else {
                head = false;
                ++k;
            }
        }
        return out;
    }

    // Takes k just after the #. The directive's name is consumed unrecorded; what follows is left
    // to the main loop, so "#define FOO" yields FOO but not define. Only a header name is skipped
    // as well.
    std::size_t directive(std::size_t k, bool& in_comment) const
    {
        k = skip_space(k, in_comment);
        if (in_comment || !ident_start(at(k))) return k;
        std::string name;
        while (ident_char(at(k))) name.push_back(char(at(k++)));
        if (name != "include" && name != "include_next" && name != "import" && name != "embed")
            return k;
        k = skip_space(k, in_comment);
        // An operand in neither form, as in "#include HEADER", goes back to the main loop and is
        // recorded like any other word.
        if (in_comment || (at(k) != '<' && at(k) != '"')) return k;
        unsigned char close = at(k) == '<' ? '>' : '"';
        for (++k; !line_end(k); ++k)
            if (at(k) == close) return k + 1;
        return k;
    }

    std::size_t literal(std::size_t k) const
    {
        unsigned char q = at(k++);
        while (!line_end(k)) {
            if (at(k) == q) return k + 1;
            // A backslash takes the next character with it, so the inner quote of "a\"b" does not
            // close the literal. Before a line end it moves by one only, or the line feed would be
            // jumped.
            k += at(k) == '\\' && !line_end(k + 1) ? 2 : 1;
        }
        return k;
    }

    std::size_t number(std::size_t k) const
    {
        ++k;
        for (;;) {
            unsigned char c = at(k);
            bool exp = c == 'e' || c == 'E' || c == 'p' || c == 'P';
            // A sign after an exponent letter belongs to the number: 1e+5 is one number, and so is
            // 0xe+1.
            if (exp && (at(k + 1) == '+' || at(k + 1) == '-'))
                k += 2;
            else if (ident_char(c) || c == '.')
                ++k;
            else if (c == '\'' && digit(at(k - 1)) && digit(at(k + 1)))
                ++k;
            else
                return k;
        }
    }

    std::size_t word(std::size_t k, std::vector<modern_occurrence>& out) const
    {
        const std::size_t start = k;
        std::string w;
        while (ident_char(at(k))) w.push_back(char(at(k++)));
        bool prefix = w == "L" || w == "u" || w == "U" || w == "u8";
        // The prefix counts only when the quote follows at once; otherwise L or u8 is an ordinary
        // identifier.
        if (prefix && (at(k) == '"' || at(k) == '\'')) return literal(k);
        if (modern_keyword(w)) return k;
        std::string tok = w.substr(0, sym_len);
        // A separate index looks ahead for the parenthesis, so k still returns the position just
        // after the word.
        std::size_t q = k;
        while (blank(at(q))) ++q;
        if (at(q) == '(') tok += "()";
        // Pads to a fixed width: with sym_len 8, "main (" gives "main()" and four spaces. A name
        // cut to 8 characters plus "()" fills all 10.
        tok.resize(sym_len + 2, ' ');
        // The line is that of the first character, so a name split by a backslash-newline counts
        // on the line where it begins.
        out.push_back({text[start].line, tok});
        return k;
    }
};

} // namespace fuzz
