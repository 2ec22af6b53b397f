// Tests of the default scanner: the identifiers a line gives.
#include "run/base/settings.h"
#include "scan/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The tokens of one line, trailing blanks removed; each must be exactly
// sym_len + 2 characters wide.
scan_state s;
// The line as scanned, with just the room after it the scan may read, so
// that the sanitizers catch a look-ahead past it.
std::vector<char> line_buf;

// Reads the buffer up to its first NUL, so the slack is left out; what comes back is the line
// after the scan has written into it, not the line as it was given.
std::string scanned_line() { return line_buf.data(); }

// Starts again from default settings on each call, so nothing an earlier test set survives.
// derive_widths() must come last, because it works from the sym_len just stored.
void use_sym_len(int sym_len)
{
    settings = run_settings();
    settings.sym_len = sym_len;
    derive_widths(settings);
}

// Leaves s.in_comment as the call before left it: that lets a test run a comment over several
// calls, and it is why tests that need a fresh start must clear it themselves. The scan works on
// the copy in line_buf, as it may change bytes there.
std::vector<std::string> scan(const std::string& line, int sym_len)
{
    use_sym_len(sym_len);
    line_buf.assign(line.size() + 1 + SCAN_SLACK, '\0');
    std::copy(line.begin(), line.end(), line_buf.begin());
    scan_line(s, line_buf.data(), line.size());
    std::vector<std::string> out;
    while (next_ident(s)) {
        std::string t = s.token;
        // The width is checked before the blanks are cut off. With sym_len 8 the token for "foo
        // (x)" is "foo()" and five blanks, ten characters in all.
        EXPECT_EQ(t.size(), std::size_t(sym_len) + 2) << "token '" << t << "'";
        out.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
    }
    return out;
}

using tokens = std::vector<std::string>;

struct scan_case {
    const char* line;
    int sym_len;
    tokens want;
};

TEST(Scanner, LinesGiveTheirIdentifiers)
{
    const scan_case cases[] = {
        {"a = b;\n", 8, {"a", "b"}},
        {"count = count + 1;", 8, {"count", "count"}},
        {"foo (x)", 8, {"foo()", "x"}},
        {"foo\t(x)", 8, {"foo", "x"}},
        {"printf(\"%d items\\n\", n);", 8, {"printf()", "n"}},
        {"c = 'x';", 8, {"c"}},
        {"s = \"say \\\"hi\\\" there\";", 8, {"s"}},
        {"/*/ x */", 8, {"x"}},
        {"0x1F + y1", 8, {"y1"}},
        {"10L + 1e5 + 9z", 8, {}},
        {"$x = _y;", 8, {"$x", "_y"}},
        {"abcdefghijk(", 8, {"abcdefgh()"}},
        {"abcdefghijk(", 31, {"abcdefghijk()"}},
        {"registered continued", 8, {}},
        {"registered continued", 31, {"registered", "continued"}},
        {"If WHILE Int entry const void enum signed volatile",
         8,
         {"If", "WHILE", "Int", "const", "void", "enum", "signed", "volatile"}},
        {"#include <stdio.h> x y", 8, {}},
        {"#include \"foo.h\" x \"y\" z", 8, {"y"}}, // the closing quote opens a string
        {"#include", 8, {}},
        {"#includes x", 8, {}}, // cut to "#include" first
        {"#includes x", 31, {"x"}},
        {"# include <x.h>", 8, {"include", "x", "h"}},
        {"#define MAX 10", 8, {"MAX"}},
        {"#ifdef DEBUG", 8, {"DEBUG"}},
        {"a// b", 8, {"a", "b"}},
        {"x = a.b->c[i];", 8, {"x", "a", "b", "c", "i"}},
        {"caf\xe9 = 1;", 8, {"caf"}},
        {"\"unterminated", 8, {}},
        {"'\\", 8, {}},
    };
    for (const scan_case& c : cases) {
        // The state is shared, so a comment left open by one case or an earlier test would swallow
        // the start of the next.
        s.in_comment = 0;
        EXPECT_EQ(scan(c.line, c.sym_len), c.want) << "line: " << c.line;
    }
}

TEST(Scanner, CommentsRunAcrossLines)
{
    s.in_comment = 0;
    EXPECT_EQ(scan("a /* start\n", 8), tokens{"a"});
    EXPECT_EQ(s.in_comment, 1);
    EXPECT_EQ(scan("inside ( comment\n", 8), tokens{});
    EXPECT_EQ(scan("end */ b\n", 8), tokens{"b"});
    EXPECT_EQ(s.in_comment, 0);
    // The "/" that closes a comment can open the next one.
    EXPECT_EQ(scan("/* a */*p = 0;\n", 8), tokens{});
    EXPECT_EQ(s.in_comment, 1);
    EXPECT_EQ(scan("q */ r\n", 8), tokens{"r"});
    // The last line has closed the comment already; clearing the flag keeps later tests
    // independent of how this one ends.
    s.in_comment = 0;
}

// The replacement is made in the line's own buffer and counted per line. Form feeds inside a
// string or a comment are passed over, so they neither change nor count: the three of the first
// line give 3, the next line starts again at 0.
TEST(Scanner, FormFeedsVisitedByTheScanBecomeBlanks)
{
    s.in_comment = 0;
    EXPECT_EQ(scan("\fx\f\f", 8), tokens{"x"});
    EXPECT_EQ(scanned_line(), " x  ");
    EXPECT_EQ(s.form_feeds, 3);
    EXPECT_EQ(scan("\"\f\" y", 8), tokens{"y"});
    EXPECT_EQ(scanned_line(), "\"\f\" y");
    EXPECT_EQ(s.form_feeds, 0);
    EXPECT_EQ(scan("/* \f */", 8), tokens{});
    EXPECT_EQ(scanned_line(), "/* \f */");
    s.in_comment = 0;
}

// The tokens of the lines by batches, as the reading loop takes them, each
// line's scan state after it beside them.
struct batch_scan {
    // Holds the tokens of the last line scanned, since each line replaces those of the one before.
    tokens found;
    int in_comment, form_feeds;
    std::string line;
    bool operator==(const batch_scan&) const = default;
};

// Runs the same lines either through next_ident() or through batches, so that the two results can
// be compared whole. Earlier lines act on the result through the comment state they leave in s,
// which is cleared once before the first line and not between lines.
batch_scan scan_by(bool batches, const std::vector<std::string>& lines, int sym_len)
{
    batch_scan out{};
    s.in_comment = 0;
    for (const std::string& line : lines) {
        if (!batches) {
            out.found = scan(line, sym_len);
        } else {
            use_sym_len(sym_len);
            line_buf.assign(line.size() + 1 + SCAN_SLACK, '\0');
            std::copy(line.begin(), line.end(), line_buf.begin());
            static ident_batch b;
            std::size_t n = line_idents(s, line_buf.data(), line.size(), b);
            out.found.clear();
            for (;;) {
                for (std::size_t i = 0; i < n; ++i) out.found.emplace_back(b.keys[i]);
                // A batch that is not full means the line is done. A full one proves nothing, so
                // another call is needed even when the line held exactly IDENT_BATCH identifiers;
                // that call then returns 0.
                if (n < IDENT_BATCH) break;
                n = next_idents(s, b);
            }
            for (std::string& t : out.found) t.erase(t.find_last_not_of(' ') + 1);
        }
        out.in_comment = s.in_comment;
        out.form_feeds = s.form_feeds;
        out.line = scanned_line();
    }
    return out;
}

TEST(Scanner, BatchesGiveWhatOneAtATimeGives)
{
    std::string many, ends_in_comment;
    for (int i = 0; i < 200; ++i) many += "f" + std::to_string(i) + "(x) ";
    // The comment opens after exactly one full batch.
    for (std::size_t i = 0; i < IDENT_BATCH; ++i) ends_in_comment += "v ";
    // The first batch comes back full with the comment still unread, so only the call after it can
    // set in_comment. The next line yields just "z" if that happened.
    ends_in_comment += "/* int w";
    const std::vector<std::vector<std::string>> inputs = {
        {many},
        {ends_in_comment, "still */ z\n"},
        {"a /* start\n", "inside ( comment\n", "end */ b\n"},
        {"\fx\f\f y", "/* \f */", "\"\f\" y"},
        {"#include <a.h> b", "registered while abcdefghijk(", "0x1F + y1 'c' \"s\""},
    };
    for (int sym_len : {8, 31})
        for (const auto& lines : inputs)
            EXPECT_EQ(scan_by(true, lines, sym_len), scan_by(false, lines, sym_len))
                << lines[0].substr(0, 40) << ", sym_len " << sym_len;
    // Agreement alone would also hold if both ways lost the same tokens, so one result is checked
    // outright: 200 calls give two identifiers each, and the name of call 199 stands at index 2 *
    // 199 = 398.
    std::vector<std::string> found = scan_by(true, {many}, 8).found;
    ASSERT_EQ(found.size(), 400u);
    EXPECT_EQ(found[398], "f199()");
}

// The identifiers of whole lines and the line each is on, as the reading
// loop takes them: a line at a call, or many lines at a call by a build of
// lines_idents().
struct found_on {
    std::string token;
    int line;
    bool operator==(const found_on&) const = default;
};

struct lines_scan {
    std::vector<found_on> found;
    int in_comment, next_line;
    bool operator==(const lines_scan&) const = default;
};

// Lets a failed comparison print its tokens as "line:token" in place of raw bytes.
std::ostream& operator<<(std::ostream& os, const lines_scan& l)
{
    for (const found_on& f : l.found) os << f.line << ':' << f.token << ' ';
    return os << "in_comment " << l.in_comment << ", next line " << l.next_line;
}

// For a key of blanks only, find_last_not_of() gives npos, which wraps to 0 when 1 is added, so
// the result is an empty string.
std::string trimmed(const char* key)
{
    std::string t = key;
    return t.erase(t.find_last_not_of(' ') + 1);
}

// A null `many` selects the reference way, one line at a call with the line numbers counted here;
// otherwise the given build gets the whole text at once and supplies the numbers itself.
lines_scan scan_lines_by(lines_idents_fn many, const std::string& text, int sym_len, int in_comment)
{
    use_sym_len(sym_len);
    lines_scan out{};
    s.in_comment = in_comment;
    static ident_batch b;
    if (!many) {
        int line_no = 0;
        for (std::size_t at = 0; at < text.size();) {
            // Takes the line with its line feed. Every text passed in this way must therefore end
            // in one.
            const std::size_t end = text.find('\n', at) + 1;
            const std::string line = text.substr(at, end - at);
            ++line_no;
            line_buf.assign(line.size() + 1 + SCAN_SLACK, '\0');
            std::copy(line.begin(), line.end(), line_buf.begin());
            std::size_t n = line_idents(s, line_buf.data(), line.size(), b);
            for (;;) {
                for (std::size_t i = 0; i < n; ++i)
                    out.found.push_back({trimmed(b.keys[i]), line_no});
                if (n < IDENT_BATCH) break;
                n = next_idents(s, b);
            }
            at = end;
        }
        out.next_line = line_no + 1;
    } else {
        // Just the room after the text that the scan may read.
        line_buf.assign(text.size() + 1 + LINES_SLACK, '\0');
        std::copy(text.begin(), text.end(), line_buf.begin());
        // Numbering starts at 1 to match line_no in the other branch, which is raised before its
        // first use.
        lines_start(s, line_buf.data(), text.size(), 1);
        std::size_t n;
        do {
            n = many(s, b);
            for (std::size_t i = 0; i < n; ++i)
                out.found.push_back({trimmed(b.keys[i]), b.lines[i]});
        } while (n == IDENT_BATCH);
        out.next_line = s.block_line;
    }
    out.in_comment = s.in_comment;
    return out;
}

TEST(Scanner, ManyLinesGiveWhatOneLineAtATimeGives)
{
    const std::string pad62(62, ' '), pad63(63, ' '), long_word(100, 'x');
    std::string many_lines, batch_then_comment;
    for (int i = 0; i < 150; ++i)
        many_lines += "f" + std::to_string(i) + "(x)" + (i % 7 ? " " : "\n");
    many_lines += "\n";
    for (std::size_t i = 0; i < IDENT_BATCH; ++i) batch_then_comment += "v ";
    batch_then_comment += "/* int w\n still */ z\n";
    const std::string inputs[] = {
        "a = b;\nc(d);\n\n e\n",
        "a /* b\n c */ d\n/* x\n\n\n*/ y\n",
        "x /* open at the end\n",
        "/*/ x */ y\na/\n*b*/ c\n/* a */*p = 0;\nq */ r\n",
        "s = \"abc\\\n def\" g\n'\\\n h\n\"open\n i\n",
        "#include <a.h\n b\n#include\n c\n#include \"x\n y\"\n#include AMACRO_A b\n",
        "#includes x\n# include <x.h>\n#define MAX 10\n",
        "\fx\f(\n\f/* \f */ y\f\n",
        "registered while abcdefghijk(\n0x1F + y1 'c' \"s\" z\n",
        pad62 + "abcdefghij(\n" + pad63 + "#include <x>\n y\n" + pad62 + "12345abc z\n",
        pad62 + "/* q\n r */ s\n" + pad63 + "/\n*t\n" + pad62 + "\"u\n v\n",
        long_word + " " + long_word + "(\n" + pad63 + long_word + "\n",
        many_lines,
        batch_then_comment,
    };
    // With an empty list the loops below would compare nothing and still pass.
    ASSERT_FALSE(lines_idents_builds().empty());
    for (lines_idents_fn build : lines_idents_builds())
        for (int sym_len : {8, 31})
            for (const std::string& text : inputs)
                for (int in_comment : {0, 1})
                    EXPECT_EQ(scan_lines_by(build, text, sym_len, in_comment),
                              scan_lines_by(nullptr, text, sym_len, in_comment))
                        << text.substr(0, 40) << ", sym_len " << sym_len << ", in_comment "
                        << in_comment << ", build "
                        << (build == lines_idents_builds().back() ? "base" : "wide");
    const lines_scan l = scan_lines_by(lines_idents, many_lines, 8, 0);
    ASSERT_EQ(l.found.size(), 300u);
    EXPECT_EQ(l.found[298], (found_on{"f149()", 23}));
    EXPECT_EQ(l.next_line, 24);
}

// The lookups are case-sensitive, and the empty string counts as a plain identifier. A lone "#"
// gets the same index as the other directives listed with it, apart from both "#include" and
// "#define".
TEST(Scanner, ReservedWordTable)
{
    for (const char* w : {"auto", "entry", "while", "unsigned", "register", "sizeof"})
        EXPECT_EQ(is_plain_ident(w), 0) << w;
    for (const char* w : {"If", "const", "enum", "void", "a", "zzz", ""})
        EXPECT_EQ(is_plain_ident(w), 1) << w;
    EXPECT_EQ(directive_index("#include"), DIR_INCLUDE);
    EXPECT_EQ(directive_index("#define"), 0);
    for (const char* w : {"#endif", "#undef", "#pragma", "#line", "#elif", "#"})
        EXPECT_EQ(directive_index(w), 6) << w;
}

// The tab is not a blank here, in keeping with "foo\t(x)" giving "foo" without the mark. Bytes
// from 128 up are not identifier characters, which is why "caf\xe9" ends at "caf".
TEST(Scanner, CharacterClasses)
{
    EXPECT_EQ(char_class['\t'], CC_OTHER);
    EXPECT_EQ(char_class[' '], CC_BLANK);
    EXPECT_EQ(char_class['$'], CC_IDENT);
    EXPECT_EQ(char_class[0], CC_END);
    for (int c = 128; c < 256; ++c) EXPECT_EQ(char_class[std::size_t(c)], CC_OTHER);
}

} // namespace
