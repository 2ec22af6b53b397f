// The definition recogniser: for each rule, C text and the names it
// defines, in the order they occur.
#include "scan/defs.h"
#include "scan/scan.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using names = std::vector<std::string>;

// The line is the physical one on which the name begins, also when the name was read from a joined
// line.
struct occurrence {
    std::string name;
    int line;
};

// Reads `text` as the reading loop does: physical lines joined at
// backslash-newlines, each logical line's tokens given to the recogniser.
// Returns every occurrence; `defined` gets the places marked.
std::vector<occurrence> read(const std::string& text, std::vector<int>& places,
                             std::set<const int*>& defined)
{
    std::vector<occurrence> out;
    places.assign(text.size() + 1, 0); // room for every occurrence: no place moves
    // One recogniser state and one scanner state serve the whole text, because declarations,
    // blocks and comments run on from line to line.
    defs_state d;
    defs_start(d);
    scan_state s;
    // Scans one logical line. `joined` is null for a line that stands alone, and only then is
    // `line_no` used; for a joined line the number is worked out for each name. The text is copied
    // with zero bytes behind it, while the length given to the scanner stays that of the line.
    auto scan = [&](const std::string& line, const spliced_line* joined, int line_no) {
        std::string padded = line + std::string(SCAN_SLACK + 1, '\0');
        modern_line(s, padded.data(), line.size());
        for (modern_token t; next_modern_token(s, t);) {
            // Tokens other than identifiers only move the recogniser on; they get no place and are
            // not occurrences.
            if (t.kind != MT_IDENT) {
                defs_token(d, t);
                continue;
            }
            // The offset into the padded copy equals the offset into the joined text, as the
            // padding comes after it. That is what lets splice_line_of map it to a physical line.
            const std::size_t pos = std::size_t(t.text - padded.data());
            out.push_back(
                {std::string(t.text, t.len), joined ? splice_line_of(*joined, pos) : line_no});
            // The address of the place identifies the occurrence: element i of `places` belongs to
            // element i of `out`. The push must come first, or the index would be one too low.
            defs_ident(d, t, &places[out.size() - 1]);
        }
        // The recogniser is told of the line end before its results are taken, so that names
        // settled by the line end are included. The list is then cleared for the next line.
        defs_line_end(d);
        for (int* p : d.defined) defined.insert(p);
        d.defined.clear();
    };
    spliced_line joined;
    std::istringstream in(text);
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        line += '\n';
        ++line_no;
        // A line takes this short way only when no joined line is pending and it does not end in a
        // backslash-newline itself.
        if (joined.lines == 0 && !splice_follows(line)) {
            scan(line, nullptr, line_no);
            continue;
        }
        // True means that the joined line goes on, so nothing is scanned until its last physical
        // line has been added.
        if (splice_add(joined, line, line_no)) continue;
        scan(joined.text.substr(0, joined.len), &joined, 0);
        joined.lines = 0;
    }
    // Text that ends in a backslash-newline leaves a joined line pending, and it is scanned here.
    if (joined.lines) scan(joined.text.substr(0, joined.len), &joined, 0);
    // Ending the input can still settle names, as in "void f(void) { int x;", so the list is
    // collected once more.
    defs_end(d);
    for (int* p : d.defined) defined.insert(p);
    return out;
}

// The names `text` defines, in order; with their lines as "name:line".
names defined_in(const std::string& text, bool lines = false)
{
    // The set holds pointers into this vector, so the vector is owned here, where it outlives the
    // call that fills the set.
    std::vector<int> places;
    std::set<const int*> defined;
    const std::vector<occurrence> occ = read(text, places, defined);
    names out;
    // Going through the occurrences keeps the order of the text. Two definitions of one name have
    // places of their own, so "int t; int t;" gives "t" twice.
    for (std::size_t i = 0; i < occ.size(); ++i)
        if (defined.count(&places[i]))
            out.push_back(lines ? occ[i].name + ":" + std::to_string(occ[i].line) : occ[i].name);
    return out;
}

struct defs_case {
    const char* text;
    names want;
};

// Each case is read with a fresh state, so a type learned in one is unknown in the next. The text
// is printed on failure.
void expect_cases(const std::vector<defs_case>& cases)
{
    for (const defs_case& c : cases) EXPECT_EQ(defined_in(c.text), c.want) << c.text;
}

TEST(Definitions, Macros)
{
    // Names after #undef and #ifdef are uses, and a macro's own parameters are not reported. A
    // #define between two declarations leaves the reading of both undisturbed.
    expect_cases({
        {"#define A 1\n", {"A"}},
        {"#define F(x, y) ((x) + (y))\n", {"F"}},
        {"# /* c */ define G\n", {"G"}},
        {"#undef A\n#ifdef A\n#endif\n", {}},
        {"#define H(a) a\nint H(b);\n", {"H"}},
        {"int x = Y;\n#define Y 2\nint z;\n", {"x", "Y", "z"}},
    });
}

TEST(Definitions, Functions)
{
    // It takes a body to make a function and its parameters definitions; a prototype gives
    // nothing. Names in an old-style list count through the declarations after it, so main(argc,
    // argv) without any gives "main" alone.
    expect_cases({
        {"int f(void) { return 0; }", {"f"}},
        {"static inline int g(int a, char *b) {}", {"g", "a", "b"}},
        {"int f(void);\nint g(int a);\nextern int h(int);", {}},
        {"int f(a, b)\nint a;\nchar *b;\n{\n}\n", {"f", "a", "b"}},
        {"int f(a, b) int a, b; {}", {"f", "a", "b"}},
        {"int (f)(void) { }", {"f"}},
        {"static int __init setup(void) {}", {"setup"}},
        {"__attribute__((noreturn)) void die(int code) {}", {"die", "code"}},
        {"[[nodiscard]] int get(int [[maybe_unused]] n) {}", {"get", "n"}},
        {"void f(void) __attribute__((cold));\nvoid g(void) __attribute__((cold)) {}", {"g"}},
        {"struct s *make(size_t n) {}", {"make", "n"}},
        {"void (*signal(int sig, void (*fn)(int)))(int) {}", {"signal", "sig", "fn"}},
        {"SYSCALL_DEFINE2(kill, pid_t, pid, int, sig) {}", {"SYSCALL_DEFINE2"}},
        {"main(argc, argv) { }", {"main"}},
    });
}

TEST(Definitions, Parameters)
{
    // A lone word such as size_t is a type, not a name, but after "register" it is the name.
    // Parameters of a pointer to a function, like x in cb(int x), are left out.
    expect_cases({
        {"void f(void *data UNUSED, int n) {}", {"f", "data", "n"}},
        {"void f(char __user *buf, size_t) {}", {"f", "buf"}},
        {"void f(int (*cb)(int x), int a[], int m[n][2]) {}", {"f", "cb", "a", "m"}},
        {"int printf(const char *fmt, ...);", {}},
        {"typedef void (*handler)(int sig);", {"handler"}},
        {"void f(register i) {}", {"f", "i"}},
        {"void f(struct { int a; } s) {}", {"f", "a", "s"}},
    });
    // A list of more parameters than its commas are held for at once, with
    // lone types, a macro around one and a pointer to a function after them.
    std::string list;
    // Every third parameter is a bare size_t and adds no name: i = 0 and 1 give p0 and p1, i = 2
    // gives none. Of the 40, 27 are named; with "f", "q" and "cb" the list has 30 names.
    names want{"f"};
    for (int i = 0; i < 40; ++i) {
        list += i % 3 == 2 ? "size_t, " : "int p" + std::to_string(i) + ", ";
        if (i % 3 != 2) want.push_back("p" + std::to_string(i));
    }
    want.insert(want.end(), {"q", "cb"});
    EXPECT_EQ(defined_in("void f(" + list + "ARG_UNUSED(int q), int (*cb)(int, char)) {}"), want);
}

TEST(Definitions, Objects)
{
    // "extern" without an initializer only declares, so of x, y, z and w just y counts. Repeated
    // tentative definitions count each time.
    expect_cases({
        {"int a, *b = 0, c[4];", {"a", "b", "c"}},
        {"static const char *const names[] = { \"a\", \"b\" }, *last;", {"names", "last"}},
        {"int (*fp)(int);\nint (*tab[2])(void);", {"fp", "tab"}},
        {"extern int x;\nextern int y = 1;\nextern int z[], w;", {"y"}},
        {"int t;\nint t;", {"t", "t"}},
        {"int asml asm(\"sym\");\nint al __attribute__((aligned(8))) = 2;", {"asml", "al"}},
        {"static struct foo bar __initdata = { .a = 1, .b = f(1, 2) };", {"bar"}},
        {"T x;\nT *y;\nconst T z;", {"x", "y", "z"}},
        {"int\nvalue\n=\n1\n;", {"value"}},
        {"_Atomic(int) counter;\n_Alignas(16) char buf[16];\ntypeof(int) t2;",
         {"counter", "buf", "t2"}},
    });
}

// An attribute macro beside the declared name, before it or after it: a
// reserved name ("__x") or one in capitals is the macro, the other the name.
TEST(Definitions, AttributeMacroBesideTheName)
{
    // Where both words look like macros, the first is taken as the name: "__x __initdata" gives
    // __x, and "NAME ALSO" gives NAME.
    expect_cases({
        {"static unsigned __read_mostly x = 1;", {"x"}},
        {"static unsigned x __read_mostly = 1;", {"x"}},
        {"static int __initdata y;\nint y2 __initdata;", {"y", "y2"}},
        {"static struct foo __refdata z = { 0 };", {"z"}},
        {"static const char *__initconst names[] = { \"a\" };", {"names"}},
        {"int __maybe_unused w(void) { return 0; }", {"w"}},
        {"foo_t __read_mostly a, *__initdata b, c __initdata;", {"a", "b", "c"}},
        {"static int __x __initdata;\nint __ro_after_init __y;", {"__x", "__ro_after_init"}},
        {"int n UNUSED;\nint UNUSED m;\nint NAME ALSO;", {"n", "m", "NAME"}},
        {"struct s { int __rcu v; unsigned __cacheline_aligned bits : 3; };", {"s", "v", "bits"}},
        {"void f(int __maybe_unused a, void *b __maybe_unused, char __user *c) {}",
         {"f", "a", "b", "c"}},
        {"void f(void) { static long __read_mostly k = 0; u8 __aligned8 q; }", {"f", "k", "q"}},
        {"typedef unsigned __bitwise gfp_t;\ntypedef int __attr_t __may_alias;",
         {"gfp_t", "__attr_t"}},
    });
}

TEST(Definitions, Blocks)
{
    // In a block "u8 *p;" could be a product, so it defines nothing until u8 is known as a type.
    // An initializer settles it, as for q, and so does an earlier typedef or a parameter such as
    // "foo_t *a". Declarations inside "({ ... })" count like those of other blocks.
    expect_cases({
        {"void f(void) { int i; for (int j = 0; j < 3; j++) { int k; } }", {"f", "i", "j", "k"}},
        {"void f(void) { static int n; extern int e; register int r = 0; }", {"f", "n", "r"}},
        {"void f(void) { x = 1; g(x); y *= 2; a.b = c; p->q = 0; }", {"f"}},
        {"void f(void) { u8 *p; u8 *q = 0; u8 r; }", {"f", "q", "r"}},
        {"typedef int T;\nvoid f(void) { T *p; a * b; }", {"T", "f", "p"}},
        {"void f(foo_t *a) { foo_t *p; }", {"f", "a", "p"}},
        {"void f(void) { list_for_each(pos, head) { int inner; } int after; }",
         {"f", "inner", "after"}},
        {"void f(void) { int y = ({ int z = 1; z; }); x = ({ int w = 2; w; }); }",
         {"f", "y", "z", "w"}},
        {"void f(void) { for (i = 0; i < n; i++) { int k; } }", {"f", "k"}},
        {"void f(void) { if (a) { int b; } else { int c; } while (d) ; }", {"f", "b", "c"}},
        {"void f(void) { struct s *p = g(); struct s q; sizeof(struct s); }", {"f", "p", "q"}},
        {"void f(void) { return (struct s){ .a = 1 }; }", {"f"}},
    });
}

// Expressions, conditions, initializers, case labels and enumerators'
// values are passed over, run by run: their brackets and commas still end
// them where they end, and a cast in them still shows a type.
TEST(Definitions, PartsPassedOver)
{
    // Commas inside brackets must not end a declarator: in "{ 1, 2, (3, 4) }, b" only the last one
    // leads to a new name. In the case label the first two colons belong to the question marks,
    // the third ends the label, and lbl follows. A "[[" after an operand is an index, not an
    // attribute.
    expect_cases({
        {"void f(void) { x = (T *)p; T * q; }", {"f", "q"}},
        {"void f(void) { if ((U *)p) {} U * r; }", {"f", "r"}},
        {"void f(void) { int a = (V *)p != 0; V * s; }", {"f", "a", "s"}},
        {"void f(void) { int a = g(b, c), d = 1; }", {"f", "a", "d"}},
        {"void f(void) { int a[] = { 1, 2, (3, 4) }, b; }", {"f", "a", "b"}},
        {"void f(void) { for (i = 0; i < n; i++) x = y; int k; }", {"f", "k"}},
        {"void f(void) { for (int i = 0, j = (1, 2); i < j; i++) ; int k; }", {"f", "i", "j", "k"}},
        {"void f(int x) { switch (x) { case X ? (1 ? 2 : 3) : 4: lbl: ; } }", {"f", "x", "lbl"}},
        {"enum e { A = f(1, 2), B = (3, 4), C };", {"e", "A", "B", "C"}},
        {"void f(void) { x = g((int)a, ({ int t = 1; t; })); int after; }", {"f", "t", "after"}},
        {"void f(void) { a[i]=b[j];c=d;int e; }", {"f", "e"}},
        {"void f(void) { while((a)){int b;} int c; }", {"f", "b", "c"}},
        {"int a = b[[c]], d;", {"a", "d"}},
        {"void f(void) { g(a[[0]]); int b; }", {"f", "b"}},
    });
}

TEST(Definitions, TypesTagsMembersEnumerators)
{
    // A tag counts where its braces follow; "struct s;" and "struct s *p" only refer to it. The
    // unnamed bit-field ": 2" gives no name, and the words in a member macro's parentheses are not
    // members.
    expect_cases({
        {"typedef unsigned long ulong;\ntypedef struct node node_t;", {"ulong", "node_t"}},
        {"typedef int (*cmp_fn)(const void *, const void *);", {"cmp_fn"}},
        {"typedef int fn_t(int);", {"fn_t"}},
        {"struct s { int a; } v;", {"s", "a", "v"}},
        {"struct s;\nstruct s *p;\nunion u;", {"p"}},
        {"struct outer { struct inner { int x; } in; union { int y; float z; }; int w; };",
         {"outer", "inner", "x", "in", "y", "z", "w"}},
        {"struct bits { unsigned a : 3, : 2, b : 1; int c; };", {"bits", "a", "b", "c"}},
        {"enum color { RED, GREEN = 2, BLUE, };", {"color", "RED", "GREEN", "BLUE"}},
        {"enum { A = (1 << 2), B = sizeof(int), C } e;", {"A", "B", "C", "e"}},
        {"typedef enum { X, Y } xy_t;", {"X", "Y", "xy_t"}},
        {"struct __attribute__((packed)) p { char c; };", {"p", "c"}},
        {"struct ops { int (*open)(int fd); void (*close)(void); };", {"ops", "open", "close"}},
        {"struct s { DECLARE_BITMAP(bits, 4); int n; };", {"s", "n"}},
    });
}

TEST(Definitions, Labels)
{
    // A colon makes a label only when it does not belong to a "?", a case or a bit-field. In "x =
    // a ? b : c" the name b stands right before a colon and must still not count.
    expect_cases({
        {"void f(void) { goto out; out: return; }", {"f", "out"}},
        {"void f(int x) { switch (x) { case 1: one: break; default: dflt: break; } }",
         {"f", "x", "one", "dflt"}},
        {"void f(void) { x = a ? b : c; y = p ? q ? 1 : 2 : 3; }", {"f"}},
        {"void f(int x) { switch (x) { case A ? 1 : 2: z: ; } }", {"f", "x", "z"}},
        {"struct s { int a : 1; };", {"s", "a"}},
    });
}

TEST(Definitions, Branches)
{
    // In the second case f and x come twice, once from each branch, yet the single closing brace
    // after #endif ends the function. In the fourth, the initializer of v is spread over both
    // branches and still ends at one semicolon.
    expect_cases({
        // Every branch is read, each from where the #if left off.
        {"#ifdef X\nint a;\n#else\nint b;\n#endif\nint c;", {"a", "b", "c"}},
        {"#if A\nvoid f(int x) {\n#else\nvoid f(int x, int y) {\n#endif\n int z;\n}\nint w;",
         {"f", "x", "f", "x", "y", "z", "w"}},
        {"#if 0\nint zero;\n#elif B\nint one;\n#else\nint two;\n#endif", {"zero", "one", "two"}},
        {"int v =\n#ifdef A\n1\n#else\n2\n#endif\n;", {"v"}},
        {"#ifdef __cplusplus\nextern \"C\" {\n#endif\nint g;\n#ifdef __cplusplus\n}\n#endif",
         {"g"}},
    });
}

TEST(Definitions, SplicedAndSplitAcrossLines)
{
    EXPECT_EQ(defined_in("#define LONG_MACRO(a) \\\n  do { } while (0)\nint k;", true),
              (names{"LONG_MACRO:1", "k:3"}));
    EXPECT_EQ(defined_in("static int\nmy_func\n(\nint\narg\n)\n{\n}\n", true),
              (names{"my_func:2", "arg:5"}));
    EXPECT_EQ(defined_in("int sp\\\nlit = 1;", true), (names{"split:1"}));
    EXPECT_EQ(defined_in("struct\ns\n{\nint\nm\n;\n}\n;", true), (names{"s:2", "m:5"}));
}

TEST(Definitions, MacrosWithoutTheirSemicolon)
{
    // Such a macro followed by a declaration reads at first like an old-style function head with
    // its parameters. The names in its parentheses must not be reported, and the declaration after
    // it must not be lost.
    expect_cases({
        {"LIST_HEAD(queue)\nstatic int count;", {"count"}},
        {"EXPORT_SYMBOL(f);\nMODULE_LICENSE(\"GPL\");\nint n;", {"n"}},
        {"DEFINE_MUTEX(lock)\nfoo_t item;", {"item"}},
    });
}

TEST(Definitions, UnbalancedInputEndsCleanly)
{
    // Closing brackets without an opening one are ignored, and input that stops inside a block or
    // member list still gives the names read so far. The semicolon ends "int x = (1 + ;" although
    // its parenthesis is open.
    expect_cases({
        {"}}} int a; ))) int b;", {"a", "b"}},
        {"void f(void) { int x;", {"f", "x"}},
        {"struct s { int a", {"s", "a"}},
        {"int x = (1 + ;", {"x"}},
        {"#endif\n#else\nint y;", {"y"}},
    });
    // Blocks nested deeper than the recogniser keeps are passed over.
    std::string deep(100000, '{');
    // z lies inside all 100000 blocks and is not wanted, but w after the same number of closing
    // braces is. Levels too deep to be kept must therefore still be counted.
    EXPECT_EQ(defined_in(deep + " int z; " + std::string(100000, '}') + " int w;"), (names{"w"}));
    // The parentheses are never closed, so it is the semicolon that has to end the declaration of
    // f for g to be found.
    std::string parens = "int f(" + std::string(100000, '(') + ";";
    EXPECT_EQ(defined_in(parens + "int g;"), (names{"g"}));
}

} // namespace
