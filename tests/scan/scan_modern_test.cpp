// Tests of the scanner of today's C (-m) and of splicing lines.
#include "run/base/settings.h"
#include "scan/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tokens = std::vector<std::string>;

// The tokens of one logical line, trailing blanks removed; each must be
// exactly sym_len + 2 characters wide.
tokens scan(scan_state& s, std::string line, int sym_len = 8)
{
    settings = run_settings();
    settings.sym_len = sym_len;
    derive_widths(settings);
    const std::size_t len = line.size();
    line.append(SCAN_SLACK + 1, '\0'); // the room after the line the scan may read
    modern_line(s, line.data(), len);
    tokens out;
    while (next_modern_ident(s)) {
        std::string t = s.token;
        EXPECT_EQ(t.size(), std::size_t(sym_len) + 2) << "token '" << t << "'";
        out.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
    }
    return out;
}

tokens scan(const std::string& line, int sym_len = 8)
{
    scan_state s;
    return scan(s, line, sym_len);
}

struct scan_case {
    const char* line;
    tokens want;
    int sym_len = 8;
};

TEST(ModernScanner, LinesGiveTheirIdentifiers)
{
    const scan_case cases[] = {
        // comments
        {"a // b c\n", {"a"}},
        {"a /* b */ c", {"a", "c"}},
        {"/* a */*p = 0;", {"p"}},
        {"/*/ x */ y", {"y"}},
        {"/**/x/***/y", {"x", "y"}},
        {"a//* b */ c", {"a"}},
        {"'//' x \"/*\" y", {"x", "y"}},
        // keywords: C23's, whole words, case kept
        {"const void enum signed volatile bool true false nullptr", {}},
        {"inline restrict _Bool _Complex _Imaginary _Alignas _Alignof _Atomic", {}},
        {"_Generic _Noreturn _Static_assert _Thread_local alignas alignof", {}},
        {"constexpr static_assert thread_local typeof typeof_unqual", {}},
        {"_BitInt _Decimal32 _Decimal64 _Decimal128 auto while", {}},
        {"entry asm __attribute__ __inline", {"entry", "asm", "__attrib", "__inline"}},
        {"registered continued", {"register", "continue"}},
        {"registered continued", {"registered", "continued"}, 31},
        {"If WHILE Int Bool True typeof_unqual_x",
         {"If", "WHILE", "Int", "Bool", "True", "typeof_u"}},
        // literals and their prefixes
        {"L\"x\" u\"y\" U\"z\" u8\"w\" a", {"a"}},
        {"L'x' u'y' U'z' u8'w' a", {"a"}},
        {"LL\"x\" u16\"y\" Lx'z'", {"LL", "u16", "Lx"}},
        {"L + u8", {"L", "u8"}},
        {"s = \"say \\\"hi\\\"\" + t;", {"s", "t"}},
        {"c = '\\'' + d;", {"c", "d"}},
        {"\"open x", {}},
        {"'open x\n", {}},
        // preprocessing numbers
        {"1.e5 0x1.fp-3 1'000'000 1e+5x .5e-3 0xe+1 9z a", {"a"}},
        {"1'a' b", {"b"}},   // the quote after a non-digit opens a constant
        {"0x1'f' g", {"g"}}, // only between two decimal digits
        {"1.5.x y", {"y"}},
        {"x.y .z", {"x", "y", "z"}},
        {"1+e", {"e"}},
        // directives
        {"#include <stdio.h> x", {"x"}},
        {"#include \"foo.h\" x // y", {"x"}},
        {"  #  include_next <a/b.h>", {}},
        {"#import <x.h>", {}},
        {"#embed \"data\" limit(4)", {"limit()"}},
        {"#include CONFIG_H", {"CONFIG_H"}},
        {"/* c */ # /* c */ define MAX 10", {"MAX"}},
        {"\t#ifdef DEBUG", {"DEBUG"}},
        {"#elifdef A", {"A"}},
        {"#whatever B", {"B"}},
        {"#if defined(X)", {"defined()", "X"}},
        {"# 42 \"file.c\"", {}},
        {"#", {}},
        {"#define S(x) #x a##x x##b", {"S()", "x", "x", "a", "x", "x", "b"}},
        {"x #define y", {"x", "define", "y"}},
        {"; #if z", {"z"}},
        {"#include <a.h", {}},
        {"#/* open", {}},
        // marks and cuts
        {"f (x) g\t(y) h\t \t(z) k /**/ (w)", {"f()", "x", "g()", "y", "h()", "z", "k", "w"}},
        {"f\f(x)", {"f()", "x"}},
        {"abcdefghijk(", {"abcdefgh()"}},
        {"abcdefghijk(", {"abcdefghijk()"}, 31},
        // identifier characters
        {"$x _y a1", {"$x", "_y", "a1"}},
        {"caf\xc3\xa9 = 1;", {"caf"}},
        {"a\x1a b", {"a", "b"}},
        {"\f#define F", {"F"}},
    };
    for (const scan_case& c : cases)
        EXPECT_EQ(scan(c.line, c.sym_len), c.want) << "line: " << c.line;
}

// The tokens of one logical line, each as its kind's letter and its text.
tokens lex(std::string line, int in_comment = 0)
{
    scan_state s;
    s.in_comment = in_comment;
    const std::size_t len = line.size();
    line.append(SCAN_SLACK + 1, '\0'); // the room after the line the scan may read
    modern_line(s, line.data(), len);
    tokens out;
    for (modern_token t; next_modern_token(s, t);)
        out.push_back(std::string(1, "ikNLPD"[t.kind]) + ":" + std::string(t.text, t.len));
    return out;
}

TEST(ModernTokens, LinesGiveTheirTokens)
{
    const std::pair<const char*, tokens> cases[] = {
        {"int f(void) {", {"k:int", "i:f", "P:(", "k:void", "P:)", "P:{"}},
        {"a->b[1] = *c;", {"i:a", "P:->", "i:b", "P:[", "N:1", "P:]", "P:=", "P:*", "i:c", "P:;"}},
        {"x = a/b/*c*/ / d;", {"i:x", "P:=", "i:a", "P:/", "i:b", "P:/", "i:d", "P:;"}},
        {"s.x ... .5 a.b", {"i:s", "P:.", "i:x", "P:...", "N:.5", "i:a", "P:.", "i:b"}},
        {"}); a##b #x", {"P:});", "i:a", "P:##", "i:b", "P:#", "i:x"}},
        {"u8\"s\" L'c' 'd'", {"L:u8\"s\"", "L:L'c'", "L:'d'"}},
        {"0x1.fp-3+1e+5", {"N:0x1.fp-3", "P:+", "N:1e+5"}},
        {"/* c */ # /* c */ define F(x) x // y", {"D:define", "i:F", "P:(", "i:x", "P:)", "i:x"}},
        {"#include <a.h> x", {"D:include", "i:x"}},
        {"# 42 \"f.c\"", {"D:", "N:42", "L:\"f.c\""}},
        {"#define /* open", {"D:define"}},
        {"#", {"D:"}},
        {"x; # y", {"i:x", "P:;", "P:#", "i:y"}},
        {"a[[gnu::unused]]", {"i:a", "P:[[", "i:gnu", "P:::", "i:unused", "P:]]"}},
        {"", {}},
    };
    for (const auto& [line, want] : cases) EXPECT_EQ(lex(line), want) << "line: " << line;
    EXPECT_EQ(lex("end */ x", 1), tokens{"i:x"});
    EXPECT_EQ(lex("still in a comment", 1), tokens{});
}

// The tokens of a line as next_modern_tokens() gives them, each with its
// kind, its text and, for an identifier, its key; and as next_modern_token()
// gives them one at a time, and whether a comment is open after it.  The
// two must agree, over batches that fill up and lines that start in a
// comment.
struct both_ways {
    tokens batched, single;
};

both_ways lex_both(std::string line, int in_comment, int sym_len)
{
    settings = run_settings();
    settings.sym_len = sym_len;
    derive_widths(settings);
    const std::size_t len = line.size();
    line.append(SCAN_SLACK + 1, '\0'); // the room after the line the scan may read
    auto show = [](const modern_token& t, const char* key) {
        std::string out = std::string(1, "ikNLPD"[t.kind]) + ":" + std::string(t.text, t.len);
        return t.kind == MT_IDENT ? out + "=" + key : out;
    };
    both_ways out;
    scan_state s;
    s.in_comment = in_comment;
    modern_line(s, line.data(), len);
    static modern_batch b;
    std::size_t found;
    do {
        found = next_modern_tokens(s, b);
        for (std::size_t i = 0; i < found; ++i)
            out.batched.push_back(show(b.items[i].token, b.items[i].key));
    } while (found == MODERN_BATCH);
    out.batched.push_back("comment " + std::to_string(s.in_comment));
    s.in_comment = in_comment;
    modern_line(s, line.data(), len);
    for (modern_token t; next_modern_token(s, t);) out.single.push_back(show(t, s.token));
    out.single.push_back("comment " + std::to_string(s.in_comment));
    return out;
}

TEST(ModernTokens, BatchesGiveTheTokensOneAtATimeGives)
{
    std::string many; // more tokens than a batch holds, then a directive's "#" as punctuation
    for (int i = 0; i < 150; ++i) many += "a" + std::to_string(i) + (i % 3 ? "(" : "->");
    many += " # b /* c */ d";
    std::string long_line =
        "  #  define LONG " + std::string(200, 'x') + " (y) 1.5e+3 \"s\" // z\n";
    std::string lengths; // words about a vector's width and two, calls or not
    for (std::size_t n : {7, 8, 9, 14, 15, 16, 17, 31, 32, 33, 48})
        lengths += std::string(n, 'w') + "(" + std::string(n, 'v') + " \t(" + std::string(n, 'u') +
                   "; 0x" + std::string(n, 'f') + ", 1" + std::string(n, '0') + ".e+" +
                   std::to_string(n) + "'x ";
    const std::pair<std::string, int> cases[] = {
        {"int f(void) { return g (x)[1] + 0x1fu; }\n", 0},
        {"\t\tif (a && b->c.d) e = 'f' + u8\"g\" + L'h';\n", 0},
        {"/* c */ # /* c */ define F(x) x ## y /* d", 0},
        {"end */ #if X\n", 1},
        {"still in a comment\n", 1},
        {"\n", 0},
        {"", 0},
        {"abcdefghijklmnopqrstuvwxyz_0123456789 (\n", 0},
        {many, 0},
        {long_line, 0},
        {lengths, 0},
    };
    for (const auto& [line, in_comment] : cases)
        for (int sym_len : {8, 31}) {
            both_ways got = lex_both(line, in_comment, sym_len);
            EXPECT_EQ(got.batched, got.single) << "line: " << line << ", sym_len " << sym_len;
        }
}

// Many lines at a call: the tokens of a text of whole lines, "|" at each
// line's end, then why the last batch stopped and where the scan stands.
std::string show_token(const modern_batch::item& i)
{
    const modern_token& t = i.token;
    std::string out = std::string(1, "ikNLPD"[t.kind]) + ":" + std::string(t.text, t.len);
    return t.kind == MT_IDENT ? out + "=" + i.key : out;
}

tokens lex_lines(std::string text, int in_comment = 0)
{
    settings = run_settings();
    derive_widths(settings);
    const std::size_t len = text.size();
    text.append(SCAN_SLACK + 1, '\0');
    scan_state s;
    s.in_comment = in_comment;
    modern_line(s, text.data(), len);
    static modern_batch b;
    tokens out;
    do {
        const std::size_t found = next_modern_tokens(s, b);
        const modern_batch::item* i = b.items;
        for (std::size_t e = 0; e < b.lines; ++e) {
            for (; i < b.ends[e]; ++i) out.push_back(show_token(*i));
            out.push_back("|");
        }
        for (; i < b.items + found; ++i) out.push_back(show_token(*i));
    } while (b.stop == MS_FULL);
    out.push_back((b.stop == MS_SPLICE ? "splice at " : "end at ") + std::to_string(s.scan_pos) +
                  " comment " + std::to_string(s.in_comment));
    return out;
}

// The same text a line at a call, as the reading loop gives a line that is
// read one by one.
tokens lex_each_line(const std::string& text, int in_comment = 0)
{
    tokens out;
    int comment = in_comment;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        tokens line = lex_lines(text.substr(at, end - at), comment);
        const std::string& last = line.back();
        comment = last[last.size() - 1] - '0';
        line.pop_back();
        out.insert(out.end(), line.begin(), line.end());
        at = end;
    }
    out.push_back("end at " + std::to_string(text.size()) + " comment " + std::to_string(comment));
    return out;
}

TEST(ModernLines, ManyLinesAtACallGiveWhatEachLineGives)
{
    std::string full_line; // a batch's worth of tokens, then its line's end
    for (std::size_t i = 0; i < MODERN_BATCH; ++i) full_line += i % 2 ? "x" : "+";
    std::string long_line; // more than a batch
    for (int i = 0; i < 300; ++i) long_line += "a" + std::to_string(i) + ",";
    const std::pair<std::string, int> cases[] = {
        {"int a;\nint b;\n", 0},
        {"a /* b\n c * d\n**/ # define E f\n", 0}, // a comment over lines: still the head
        {"x /*/\n*/ y // z /* w\nv\n", 0},         // "//" ends with its line only
        {"s = \"open\nt = 'c\nu\n", 0},            // literals left open end with their lines
        {"#include <a.h\n#include \"b\nc\n", 0},   // so do open file names
        {"# /* c\n */ define D 1\n", 0},           // a directive's comment over lines
        {"still */ # if X\n\n\n", 1},              // begun in a comment; empty lines
        {"a\nb", 0},                               // the last line without its line feed
        {"\n", 0},
        {"", 0},
        {full_line + "\n" + full_line + "\ny\n", 0}, // a batch that ends at a line's end
        {long_line + "\n" + long_line + "\n", 0},
        {std::string(300, '\n') + "z\n", 0}, // more lines' ends than a batch holds
        {std::string(300, '\n') + "/*\n" + std::string(300, '\n') + "*/ z\n", 0},
        {"a \\ b\n\\\\ c\n'\\\\' \"\\\\\"\n", 0}, // backslashes that splice nothing
    };
    for (const auto& [text, in_comment] : cases)
        EXPECT_EQ(lex_lines(text, in_comment), lex_each_line(text, in_comment)) << "text: " << text;
}

TEST(ModernLines, ASplicedLineIsLeftWholeToTheCaller)
{
    std::string long_line; // more tokens than a batch before its splice
    for (int i = 0; i < 300; ++i) long_line += "a" + std::to_string(i) + ",";
    // Each text: "ok\n" lines, then the line a splice joins to the next,
    // which begins at byte `at`.
    const std::pair<std::string, std::size_t> cases[] = {
        {"ok;\nf \\\n(x);\n", 4},              // after blanks: the key's "()" would change
        {"ok;\nwo\\\nrd;\n", 4},               // in a word
        {"ok;\n\\\n#define X\n", 4},           // the line's head
        {"ok;\ns = \"a\\\nb\";\n", 4},         // in a literal
        {"ok;\ns = \"a\\\\\nb\";\n", 4},       // the escaped backslash splices
        {"ok;\n/* a \\\n b */\n", 4},          // in a comment
        {"ok; /* a\nb \\\n c */\n", 9},        // in a comment begun on the line before
        {"ok; /* a\nb\nc \\\n */ x\n", 11},    // or lines before
        {"ok;\n// a \\\n b\n", 4},             // a "//" comment goes on
        {"ok;\n#include <a\\\n.h>\n", 4},      // in a file's name
        {"ok;\n+-\\\n>\n", 4},                 // in a run of punctuation
        {"ok;\n" + long_line + " \\\nz\n", 4}, // no batch of the long line is given
        {long_line + "\nok;\nq \\\nz\n", long_line.size() + 5},
    };
    for (const auto& [text, at] : cases) {
        tokens got = lex_lines(text);
        const std::string stop = got.back();
        got.pop_back();
        tokens want = lex_each_line(text.substr(0, at));
        // The spliced line begins in a comment when the lines before end in one.
        const std::string open = want.back().substr(want.back().find(" comment"));
        want.pop_back();
        EXPECT_EQ(got, want) << "text: " << text;
        EXPECT_EQ(stop, "splice at " + std::to_string(at) + open) << "text: " << text;
    }
    // One token at a call stops there too.
    std::string text = "a;\nb \\\nc\n";
    const std::size_t len = text.size();
    text.append(SCAN_SLACK + 1, '\0');
    scan_state s;
    modern_line(s, text.data(), len);
    modern_token t;
    ASSERT_TRUE(next_modern_token(s, t));
    ASSERT_TRUE(next_modern_token(s, t));
    EXPECT_FALSE(next_modern_token(s, t));
    EXPECT_EQ(s.scan_pos, 3u);
}

TEST(ModernScanner, IdentifiersTellWhereTheyBegin)
{
    settings = run_settings();
    derive_widths(settings);
    scan_state s;
    std::string line = "  ab + /* c */ cd(";
    const std::size_t len = line.size();
    line.append(SCAN_SLACK + 1, '\0'); // the room after the line the scan may read
    modern_line(s, line.data(), len);
    ASSERT_EQ(next_modern_ident(s), 1);
    EXPECT_EQ(s.ident_pos, 2u);
    ASSERT_EQ(next_modern_ident(s), 1);
    EXPECT_EQ(s.ident_pos, 15u);
    EXPECT_EQ(next_modern_ident(s), 0);
    EXPECT_EQ(next_modern_ident(s), 0) << "the end of the line stays the end";
}

TEST(ModernScanner, CommentsRunAcrossLinesNotStrings)
{
    scan_state s;
    EXPECT_EQ(scan(s, "a /* b\n"), tokens{"a"});
    EXPECT_EQ(s.in_comment, 1);
    EXPECT_EQ(scan(s, "c d\n"), tokens{});
    EXPECT_EQ(scan(s, "e */ f\n"), tokens{"f"});
    EXPECT_EQ(s.in_comment, 0);
    // A comment that spans lines keeps the head of the line: a directive.
    EXPECT_EQ(scan(s, "x; /*\n"), tokens{"x"});
    EXPECT_EQ(scan(s, "*/ #define Y 1\n"), tokens{"Y"});
    // A "//" comment ends with its line; so does an open string.
    EXPECT_EQ(scan(s, "// a /* b\n"), tokens{});
    EXPECT_EQ(scan(s, "\"open /* x\n"), tokens{});
    EXPECT_EQ(s.in_comment, 0);
    EXPECT_EQ(scan(s, "g\n"), tokens{"g"});
}

TEST(ModernScanner, SplicedLinesJoinAndTellPhysicalLines)
{
    spliced_line l;
    EXPECT_TRUE(splice_follows("a \\\n"));
    EXPECT_FALSE(splice_follows("a \\ \n"));
    EXPECT_FALSE(splice_follows("a \\"));
    EXPECT_TRUE(splice_add(l, "one tw\\\n", 7));
    EXPECT_TRUE(splice_add(l, "o \\\n", 8));
    EXPECT_FALSE(splice_add(l, "three\n", 9));
    EXPECT_EQ(l.text.substr(0, l.len), "one two three\n");
    EXPECT_EQ(l.text.size(), l.len + SCAN_SLACK + 1);
    EXPECT_EQ(splice_line_of(l, 0), 7);
    EXPECT_EQ(splice_line_of(l, 4), 7); // "two" begins on the first line
    EXPECT_EQ(splice_line_of(l, 6), 8); // its last letter is on the second
    EXPECT_EQ(splice_line_of(l, 8), 9); // "three" on the third
    l.lines = 0;
    EXPECT_FALSE(splice_add(l, "four\n", 10));
    EXPECT_EQ(l.text.substr(0, l.len), "four\n");
    EXPECT_EQ(splice_line_of(l, 0), 10);
}

} // namespace
