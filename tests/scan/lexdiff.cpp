// vok -m against a real C lexer: clang's raw lexer, which tokenises a file
// as the translation phases before preprocessing do and never expands a
// macro.  For each file, the occurrences of vok -m -i (line, name) are
// compared, as multisets, with clang's raw identifiers less the keywords of
// C23, the directive names and the words of "<...>" file operands.
//
//   lexdiff [--vok VOK] [--clang CLANG] [--show N] [--work DIR] FILE...
//   lexdiff [--vok VOK] [--clang CLANG] [--show N] --generate N --seed S --work DIR
//
// The second form writes N files of generated C into DIR first: every rule
// of -m, with and without backslash-newlines, LF and CR LF line ends.  The
// output ends in one line "files F clang C vok V matched M"; with --show, up
// to N differing occurrences are printed before it.  Exit status 0 when all
// occurrences agree, 1 when some differ, 77 when clang is not installed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The defaulted comparison goes by member order, line first and then name. Sorting and the set
// operations in compare both rely on it.
struct occurrence {
    int line;
    std::string name;
    auto operator<=>(const occurrence&) const = default;
};

// Binary mode keeps CR LF as it is. A file that cannot be opened yields an empty string, so
// compare checks with stat that the report and the dump exist.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), std::streamsize(text.size()));
}

std::string quote(const std::string& s)
{
    // Within single quotes the shell takes every character literally except the quote itself. That
    // one is written by closing, adding an escaped quote and opening again: it's becomes
    // 'it'\''s'.
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int shell(const std::string& cmd)
{
    // The wait status is decoded to the command's exit status; -1 means that the shell could not
    // be run or did not exit normally.
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Matches whole words, case included. GNU spellings such as __inline, and asm, are not in the
// list, so vok is expected to report them.
bool is_keyword(std::string_view w)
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

// ---- clang's side ------------------------------------------------------

struct raw_token {
    // `text` is the spelling with backslash-newlines removed, `unclean` the one in the source. The
    // latter is empty unless clang marked the token as needing cleaning.
    std::string kind, text, unclean;
    int line = 0;
};

// Parses the dump: KIND 'SPELLING'<tab>[ FLAGS]<tab>Loc=<FILE:LINE:COL>
std::vector<raw_token> parse_dump(const std::string& dump, const std::string& file)
{
    std::vector<raw_token> out;
    // A spelling can hold newlines, tabs and quotes, so the dump cannot be split by lines. The
    // location with the file's own path is the mark that ends each record.
    const std::string loc = "\tLoc=<" + file + ":";
    std::size_t from = 0;
    for (std::size_t at = dump.find(loc); at != std::string::npos; at = dump.find(loc, from)) {
        // The chunk runs from the end of the previous record to this location, so it holds kind,
        // spelling and flags.
        std::string chunk = dump.substr(from, at - from);
        std::size_t line_end = dump.find('>', at);
        raw_token t;
        // atoi stops at the colon before the column, which leaves the line number.
        t.line = std::atoi(dump.c_str() + at + loc.size());
        from = line_end + 2; // past ">\n"
        std::size_t sp = chunk.find(" '");
        if (sp == std::string::npos) continue;
        t.kind = chunk.substr(0, sp);
        // The spelling ends at the first "'<tab>" after which only flags follow.
        for (std::size_t q = chunk.find("'\t", sp + 2); q != std::string::npos;
             q = chunk.find("'\t", q + 1)) {
            std::string_view rest(chunk);
            rest.remove_prefix(q + 2);
            // The flags are taken off in the order in which clang prints them, each at most once;
            // in another order one would remain and the quote would be passed over.
            for (std::string_view flag : {" [StartOfLine]", " [LeadingSpace]", " [ExpandDisabled]"})
                if (rest.starts_with(flag)) rest.remove_prefix(flag.size());
            // If anything but an UnClean note remains, the quote was part of the spelling and the
            // search goes on to the next one.
            if (rest.empty() || (rest.starts_with(" [UnClean='") && rest.ends_with("']"))) {
                t.text = chunk.substr(sp + 2, q - sp - 2);
                // 11 is the length of " [UnClean='" and 13 adds the closing "']", so just the
                // source spelling is left.
                if (!rest.empty()) t.unclean = rest.substr(11, rest.size() - 13);
                break;
            }
        }
        out.push_back(t);
    }
    return out;
}

// A token that starts right after backslash-newlines is located on the
// backslash's line; its first character is on a later one.
int first_char_line(const raw_token& t)
{
    int line = t.line;
    std::string_view u = t.unclean;
    for (;;) {
        if (u.starts_with("\\\n")) {
            u.remove_prefix(2);
        } else if (u.starts_with("\\\r\n")) {
            u.remove_prefix(3);
        } else {
            return line;
        }
        ++line;
    }
}

// A line end that is not a backslash-newline.
bool has_line_end(std::string_view text)
{
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
        // Steps back over the CR of a CR LF, so that the character tested next is the one before
        // the whole line end.
        std::size_t b = i > 0 && text[i - 1] == '\r' ? i - 1 : i;
        // A newline at the very start of the text has nothing before it that could continue the
        // line, so it counts.
        if (b == 0 || text[b - 1] != '\\') return true;
    }
    return false;
}

bool is_space(const raw_token& t)
{
    // In this dump clang reports blanks and line ends as tokens of kind "unknown", a kind it
    // shares with stray characters; the spelling tells them apart. The vertical tab is left out on
    // purpose here and handled by clang_idents.
    if (t.kind != "unknown") return false;
    return t.text.find_first_not_of(" \t\f\r\n") == std::string::npos;
}

// The identifiers vok -m is to find among clang's tokens: directive
// names and the words of "<...>" operands taken out.
std::vector<occurrence> clang_idents(const std::vector<raw_token>& toks)
{
    // A "#" at the head of a line leads to AFTER_HASH, an include-like name from there to
    // AFTER_NAME, and "<" from there to IN_OPERAND, which lasts until ">". Each line end goes back
    // to CODE.
    enum { CODE, AFTER_HASH, AFTER_NAME, IN_OPERAND } state = CODE;
    bool head = true; // only blanks, tabs and comments so far on this line
    std::vector<occurrence> out;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const raw_token& t = toks[i];
        // clang 14 reads u8 before a character constant (C23) as a name.
        if (t.kind == "raw_identifier" && t.text == "u8" && i + 1 < toks.size() &&
            toks[i + 1].kind == "char_constant") {
            // The prefix is code like any other token, so a "#" later on this line starts no
            // directive.
            head = false;
            continue;
        }
        // A block comment that runs over a line end counts as one too, so a "#" right after it is
        // taken to be at the head of a line.
        bool newline = (is_space(t) || t.kind == "comment") && has_line_end(t.text);
        if (newline) {
            head = true;
            state = CODE;
            continue;
        }
        if (is_space(t) || t.kind == "comment") continue;
        if (t.kind == "unknown" && t.text.find_first_not_of(" \t\f\r\n\v") == std::string::npos) {
            head = false; // a vertical tab is no blank here
            continue;
        }
        // The old value is kept for the "#" test below, because `head` has to be cleared for every
        // token, whichever branch it takes.
        bool was_head = head;
        head = false;
        // Words up to ">" are dropped. An operand that is not closed ends with its line, since
        // line ends are handled above.
        if (state == IN_OPERAND) {
            if (t.kind == "greater") state = CODE;
            continue;
        }
        if (state == AFTER_HASH) {
            state = CODE;
            // The directive name is consumed here and so is not an occurrence. Anything else after
            // the "#" is treated as ordinary code.
            if (t.kind == "raw_identifier") {
                if (t.text == "include" || t.text == "include_next" || t.text == "import" ||
                    t.text == "embed")
                    state = AFTER_NAME;
                continue;
            }
        } else if (state == AFTER_NAME) {
            // Only a "<" directly after the name opens an operand. In "#include CONFIG_H" the
            // macro name falls through and is counted.
            state = CODE;
            if (t.kind == "less") {
                state = IN_OPERAND;
                continue;
            }
        }
        // The digraph "%:" has the same token kind, so the spelling is compared as well.
        if (t.kind == "hash" && t.text == "#" && was_head) {
            state = AFTER_HASH;
            continue;
        }
        // Names are cut to 31 characters to match the report, whose name field of 33 has room for
        // 31 and "()".
        if (t.kind == "raw_identifier" && !is_keyword(t.text))
            out.push_back({first_char_line(t), t.text.substr(0, 31)});
    }
    return out;
}

// ---- vok's side --------------------------------------------------------

// The cross reference of a report written with -i and without -c.
std::vector<occurrence> report_idents(const std::string& report)
{
    std::vector<occurrence> out;
    std::istringstream in(report);
    std::string line, name;
    bool xref = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A form feed starts a page, and its heading decides whether the rows that follow belong
        // to the cross reference. Pages of other sections switch the reading off again.
        if (!line.empty() && line[0] == '\f') {
            xref = line.starts_with("\fCross Reference");
            continue;
        }
        // Rows of the cross reference have a colon at index 33; the length test comes first so
        // that the index exists.
        if (!xref || line.size() < 34 || line[33] != ':') continue;
        std::string field = line.substr(0, 33);
        // For a field of blanks the search gives npos, and npos + 1 is 0, so the whole field is
        // erased.
        field.erase(field.find_last_not_of(' ') + 1);
        // An empty field marks a further row of the same name, which is why `name` lives outside
        // the loop. "()" is the report's mark on a function, not part of the name.
        if (!field.empty()) {
            name = field;
            if (name.ends_with("()")) name.resize(name.size() - 2);
        }
        // The numbers stand apart by blanks; a definition's has a "*".
        std::istringstream nums(line.substr(34));
        // The comparison gives 1 for a leading "*" and 0 otherwise, so it is the number of
        // characters to skip: "*12" and "12" both become 12.
        for (std::string n; nums >> n;) out.push_back({std::stoi(n.substr(n[0] == '*')), name});
    }
    return out;
}

// ---- generated C -------------------------------------------------------

struct generator {
    // The engine's sequence is fixed by the standard, but the distribution's results and the order
    // in which operands of "+" are evaluated are not. A seed therefore repeats its files only with
    // the same library and compiler.
    std::mt19937 rng;
    explicit generator(unsigned seed) : rng(seed) {}

    // Gives a value from 0 to n - 1. n must be at least 1, as n - 1 would wrap around at 0.
    std::size_t below(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    }
    bool chance(int percent) { return int(below(100)) < percent; }
    template <typename T, std::size_t N> const T& pick(const T (&a)[N]) { return a[below(N)]; }

    std::string ident()
    {
        // The list mixes keywords with near misses such as "registered" and "If", literal
        // prefixes, directive names used as plain words, and names longer than 31 characters. A
        // new keyword here needs an entry in is_keyword too.
        static const char* const names[] = {"x",
                                            "count",
                                            "_y",
                                            "$d",
                                            "a1",
                                            "entry",
                                            "asm",
                                            "__attribute__",
                                            "__inline",
                                            "registered",
                                            "continued",
                                            "defined",
                                            "include",
                                            "define",
                                            "If",
                                            "Int",
                                            "WHILE",
                                            "L",
                                            "u",
                                            "U",
                                            "u8",
                                            "u8x",
                                            "LL",
                                            "Lx",
                                            "uU",
                                            "auto",
                                            "const",
                                            "void",
                                            "bool",
                                            "true",
                                            "static_assert",
                                            "typeof_unqual",
                                            "_Decimal128",
                                            "_BitInt",
                                            "nullptr",
                                            "thread_local",
                                            "restrict",
                                            "_Static_assert",
                                            "inline",
                                            "enum",
                                            "volatile",
                                            "a_rather_long_identifier_name_beyond_thirty_one_chars",
                                            "another_rather_long_identifier_name_beyond_31",
                                            "elifdef",
                                            "embed",
                                            "import"};
        return pick(names);
    }

    std::string text_bits()
    {
        // Each backslash comes with the character it escapes and there is no bare double quote, so
        // a string made of these pieces ends at the quote that literal() adds. Comment openers are
        // included because they must have no effect inside a string.
        static const char* const bits[] = {"word", " ",    "//",   "/*",  "*",
                                           "'",    "\\\"", "\\\\", "\\n", "\xc3\xa9",
                                           "#",    "x y",  "\t",   "$",   "?"};
        std::string s;
        for (std::size_t n = below(5); n > 0; --n) s += pick(bits);
        return s;
    }

    std::string literal()
    {
        // The empty prefix is listed three times to make it more likely: three in seven literals
        // have none.
        static const char* const prefixes[] = {"", "", "", "L", "u", "U", "u8"};
        std::string p = pick(prefixes);
        if (chance(50)) return p + "\"" + text_bits() + "\"";
        static const char* const chars[] = {"a", "\\'", "\"", "\\\\", "ab", "\\n", "/"};
        return p + "'" + pick(chars) + "'";
    }

    std::string number()
    {
        // These are preprocessing numbers, many of them invalid as constants. Letters in them,
        // such as the "abc" of 123abc, must not turn up as names.
        static const char* const nums[] = {
            "1",    "1.e5", "0x1.fp-3", "1e+5x", "0xe+1",  ".5e-3", "1'000'000", "123abc", "0x1P+4",
            "1..2", "9z",   "07",       "1.5f",  "0xFFul", "1E-3L", "3'1",       ".9e+x"};
        return pick(nums);
    }

    std::string comment()
    {
        static const char* const bodies[] = {" a comment ", "/ x ",  "*",
                                             " it's ",      "/* x ", "\n words on\n lines ",
                                             " \xc3\xa9 ",  ""};
        return std::string("/*") + pick(bodies) + (chance(50) ? "*/" : "**/");
    }

    std::string op()
    {
        static const char* const ops[] = {"(",   ")", ";",  "{", "}", "->", "+=", "/", "*", ".",
                                          "...", "#", "##", "[", "]", ",",  "<",  ">", "=", "!",
                                          "-",   "+", "&",  "|", "^", "~",  ":",  "@", "`"};
        return pick(ops);
    }

    std::string directive()
    {
        // Blanks and comments before and after the "#" must not keep it from being recognised.
        static const char* const heads[] = {"#",        "# ",       "  #",    "\t# ",
                                            "/* c */#", "#/* c */", "# /**/ "};
        static const char* const names[] = {
            "define", "undef",   "include", "include_next", "import", "embed", "if",
            "ifdef",  "ifndef",  "elif",    "elifdef",      "else",   "endif", "line",
            "error",  "warning", "pragma",  "unknownword",  "entry"};
        static const char* const operands[] = {
            " <sys/types.h>", "<stdio.h>",        " \"foo.h\"",       "\"x y.h\"", " CONFIG_H",
            " <a b.h> tail",  " \"q.h\" // note", " <x.h> /* c */ y", ""};
        std::string name = pick(names);
        std::string s = std::string(pick(heads)) + name;
        // "inc" covers include and include_next. Other directives get no operand here; the pieces
        // that line() appends follow them.
        if (name.starts_with("inc") || name == "import" || name == "embed")
            return s + pick(operands);
        return s;
    }

    std::string separator()
    {
        // The empty separator lets neighbouring pieces run together, so "a1" and "count" can
        // become one name.
        static const char* const seps[] = {" ", " ", " ", "\t", "", "\f", "\x1a", " \t "};
        return pick(seps);
    }

    std::string piece()
    {
        // Identifiers take four of the twelve equal chances. Case 7 brings its own newline, so the
        // pieces after it start on a new physical line.
        switch (below(12)) {
        case 0:
        case 1:
        case 2:
        case 3: return ident();
        case 4: return literal();
        case 5: return number() + " "; // clang ends a number at "$" and reads 1'a as one
        case 6: return comment();
        case 7: return "// " + text_bits() + " " + ident() + "\n";
        case 8: return "#" + ident();
        case 9: return ident() + "##" + ident();
        case 10: return ident() + (chance(50) ? "(" : " \t(");
        default: return op();
        }
    }

    // A splice somewhere in the text, now and then.
    std::string splice(std::string s, int percent)
    {
        if (s.empty() || !chance(percent)) return s;
        // The position may be anything from before the first character to after the last, so the
        // splice can cut a name, an operator or a comment mark. One in five is a double one.
        std::size_t at = below(s.size() + 1);
        s.insert(at, chance(80) ? "\\\n" : "\\\n\\\n");
        return s;
    }

    std::string line(int splices)
    {
        std::string s;
        // A quarter of the lines start with a directive. Up to seven pieces follow, and one line
        // in twenty ends in a literal that is left open.
        if (chance(25)) s = splice(directive(), splices);
        for (std::size_t n = below(8); n > 0; --n) s += separator() + splice(piece(), splices);
        if (chance(5)) s += chance(50) ? " \"open string" : " 'open char";
        return s + "\n";
    }

    std::string file()
    {
        // Half of the files have no splices at all; in the rest each directive or piece gets one
        // with a chance of 20 percent.
        int splices = chance(50) ? 0 : 20;
        std::string s;
        for (std::size_t n = 1 + below(40); n > 0; --n) s += line(splices);
        if (chance(20)) s += "/* left open";
        // Converting the finished text also turns the newlines inside splices and comments into CR
        // LF.
        if (chance(15)) {
            std::string crlf;
            for (char c : s) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            s = crlf;
        }
        return s;
    }
};

// ---- comparing ---------------------------------------------------------

struct totals {
    std::size_t files = 0, clang = 0, vok = 0, matched = 0;
};

// Compares one file and tells whether both sides agree. The working files in `work` are reused for
// each call, and `show` is a budget that all calls share, so it is passed by reference.
bool compare(const std::string& path, const std::string& vok, const std::string& clang,
             const std::string& work, std::size_t& show, totals& sum)
{
    const std::string text = read_file(path);
    if (std::count(text.begin(), text.end(), '\n') >= 99999) {
        // The report's columns hold line numbers of five digits.
        std::cout << path << ": skipped, 100000 lines or more\n";
        return true;
    }
    write_file(work + "/t.c", text);
    // The results of the previous file are removed first, or a run that wrote nothing would be
    // compared with them.
    unlink((work + "/t.ref").c_str());
    unlink((work + "/t.dump").c_str());
    // vok runs inside the work directory, is given the base name "t" and leaves its report in
    // t.ref. Its exit status is not looked at; what counts is whether the report exists.
    shell("cd " + quote(work) + " && " + quote(vok) + " -m -i t >/dev/null 2>&1");
    // The tokens are dumped to standard error, hence the redirection. The path given here must be
    // the same as the one passed to parse_dump, which searches for it in each location.
    shell(quote(clang) + " -fsyntax-only -x c -std=gnu2x -Xclang -dump-raw-tokens " +
          quote(work + "/t.c") + " 2>" + quote(work + "/t.dump") + " >/dev/null");
    std::vector<occurrence> theirs =
        clang_idents(parse_dump(read_file(work + "/t.dump"), work + "/t.c"));
    struct stat st;
    if (stat((work + "/t.ref").c_str(), &st) != 0 || stat((work + "/t.dump").c_str(), &st) != 0) {
        std::cout << path << ": no report or no token dump\n";
        return false;
    }
    std::vector<occurrence> ours = report_idents(read_file(work + "/t.ref"));
    // The set operations need both lists sorted by the same order. They treat repeats as a
    // multiset: a name found twice by vok and three times by clang on a line gives two matches and
    // one "clang only".
    std::sort(theirs.begin(), theirs.end());
    std::sort(ours.begin(), ours.end());
    std::vector<occurrence> both, only_ours, only_theirs;
    std::set_intersection(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                          std::back_inserter(both));
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(only_ours));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::back_inserter(only_theirs));
    // `show` is tested before it is decremented, since it is unsigned and would wrap below zero.
    // What this loop leaves is available to the next.
    for (const occurrence& o : only_ours)
        if (show > 0 && show--)
            std::cout << path << ":" << o.line << ": " << o.name << " (vok only)\n";
    for (const occurrence& o : only_theirs)
        if (show > 0 && show--)
            std::cout << path << ":" << o.line << ": " << o.name << " (clang only)\n";
    // Reached only for files that were compared; skipped ones and those without a report are not
    // in the totals.
    ++sum.files;
    sum.clang += theirs.size();
    sum.vok += ours.size();
    sum.matched += both.size();
    return only_ours.empty() && only_theirs.empty();
}

} // namespace

int main(int argc, char** argv)
{
    std::string vok = "vok", clang = "clang-14", work;
    std::size_t show = 0, generate = 0;
    unsigned seed = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves `i` on to the value, so that the loop does not take that word for an option or a
        // file.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "lexdiff: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--vok")
            vok = value();
        else if (a == "--clang")
            clang = value();
        else if (a == "--show")
            show = std::stoul(value());
        else if (a == "--work")
            work = value();
        else if (a == "--generate")
            generate = std::stoul(value());
        else if (a == "--seed")
            seed = unsigned(std::stoul(value()));
        else
            files.push_back(a);
    }
    // A missing clang gives status 77 before the work directory is touched or any file is
    // generated.
    if (shell("command -v " + quote(clang) + " >/dev/null 2>&1") != 0) {
        std::cout << "lexdiff: " << clang << " is not installed; nothing compared\n";
        return 77;
    }
    // A name without a slash is left alone, as the shell finds it through PATH from any directory.
    if (vok.find('/') != std::string::npos) {
        // vok runs in the work directory.
        char* full = realpath(vok.c_str(), nullptr);
        if (!full) {
            std::cerr << "lexdiff: no " << vok << "\n";
            return 2;
        }
        // realpath allocated the buffer, so it is copied into the string and then freed.
        vok = full;
        std::free(full);
    }
    if (work.empty()) {
        // mkdtemp writes the final name over the X's, so it needs a writable array, not a literal.
        char tmpl[] = "/tmp/lexdiff.XXXXXX";
        if (!mkdtemp(tmpl)) return 2;
        work = tmpl;
    }
    // The result is ignored because the directory may exist already; the stat that follows decides
    // whether it can be used.
    mkdir(work.c_str(), 0777);
    struct stat st;
    if (stat(work.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << "lexdiff: " << work << " is not a directory\n";
        return 2;
    }
    if (generate > 0) {
        // One generator makes all the files in sequence, so a larger count with the same seed adds
        // files and leaves the earlier ones as they were.
        generator g(seed);
        for (std::size_t n = 0; n < generate; ++n) {
            std::string path = work + "/gen" + std::to_string(n) + ".c";
            write_file(path, g.file());
            files.push_back(path);
        }
    }
    totals sum;
    bool same = true;
    // compare stands before the "&&", so it runs for each file even after a difference has been
    // found.
    for (const std::string& f : files) same = compare(f, vok, clang, work, show, sum) && same;
    std::cout << "files " << sum.files << " clang " << sum.clang << " vok " << sum.vok
              << " matched " << sum.matched << "\n";
    // A run in which clang found no identifiers counts as failed, since agreement on nothing
    // proves nothing. This also covers a call without files.
    return same && sum.clang > 0 ? 0 : 1;
}
