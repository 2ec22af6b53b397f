// Tests of the platform services: 8.3 and shell matching, directory and
// tree searches, text streams read and written.
#include "platform/platform.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(NameMatches, EightDotThreeRules)
{
    struct match_case {
        const char* pattern;
        const char* name;
        bool want;
    };
    const match_case cases[] = {
        {"x*.c", "x.c", true},      {"x*.c", "x1.c", true},      {"x*.c", "xyz.c", true},
        {"x*.c", "y.c", false},     {"a?.c", "a.c", true},       {"a?.c", "ab.c", true},
        {"a?.c", "abc.c", false},   {"?b.c", "b.c", false},      {"foo.c", "FOO.C", true},
        {"foo.c", "foo.cc", false}, {"foo.c", "foo.c.c", false}, {"foo.c.c", "foo.c.c", true},
        {"*.c", "a.b.c", true},     {"*.c", "noext", false},     {"x*yz.c", "xa.c", true},
        {"*.c", "x.h", false},      {".c", "x.c", false},        {"*.*", "anything.h", true},
        {"a.c", "a.c", true},       {"a.?", "a.c", true},        {"a.?", "a", true},
    };
    for (const match_case& c : cases)
        EXPECT_EQ(name_matches(c.pattern, c.name), c.want) << c.pattern << " vs " << c.name;
}

std::vector<std::string> read_lines(const std::string& path)
{
    text_in in;
    EXPECT_TRUE(text_open_read(in, path));
    std::vector<std::string> lines;
    text_line line;
    while (text_read_line(in, line)) {
        // Each line in place, a NUL after it; where its first NUL is.
        EXPECT_EQ(line.text[line.size], '\0');
        EXPECT_EQ(line.nul,
                  std::string_view(line.text, line.size).find('\0') == std::string_view::npos
                      ? line.size
                      : std::string_view(line.text, line.size).find('\0'));
        lines.emplace_back(line.text, line.size);
    }
    text_close(in);
    return lines;
}

using lines = std::vector<std::string>;

// The lines of a file as a reader of many at a call takes them: each block
// the stream holds split at its line feeds, then one line read on its own.
// A block is whole lines, with a NUL after its last.
lines read_in_blocks(const std::string& path)
{
    text_in in;
    EXPECT_TRUE(text_open_read(in, path));
    lines got;
    text_line block, line;
    for (;;) {
        if (text_peek_lines(in, block)) {
            const std::string_view text(block.text, block.size);
            EXPECT_EQ(block.text[block.size], '\0');
            EXPECT_EQ(text.back(), '\n');
            EXPECT_EQ(text.find('\0'), std::string_view::npos);
            for (std::size_t at = 0, lf; at < text.size(); at = lf + 1) {
                lf = text.find('\n', at);
                got.emplace_back(text.substr(at, lf + 1 - at));
            }
            text_take(in, block.size);
        }
        if (!text_read_line(in, line)) break;
        got.emplace_back(line.text, line.size);
    }
    text_close(in);
    return got;
}

TEST(TextIn, TextModeLines)
{
    temp_dir d;
    EXPECT_EQ(read_lines(d.file("a", "one\r\ntwo\nthree")), (lines{"one\n", "two\n", "three"}));
    EXPECT_EQ(read_lines(d.file("b", "a\rb\r\r\nc\r")), (lines{"a\rb\r\n", "c\r"}));
    EXPECT_EQ(read_lines(d.file("c", "x\ny\x1az\nw\n")), (lines{"x\n", "y"}));
    EXPECT_EQ(read_lines(d.file("d", "")), lines{});
    EXPECT_EQ(read_lines(d.file("e", std::string("n\0l\n", 4))), lines{std::string("n\0l\n", 4)});
    const std::string nuls("a\0\0b\nc\n\0\nd\0", 11);
    EXPECT_EQ(read_lines(d.file("f", nuls)),
              (lines{nuls.substr(0, 5), "c\n", nuls.substr(7, 2), nuls.substr(9)}));
}

TEST(TextIn, LinesAcrossReadChunks)
{
    temp_dir d;
    const std::size_t chunk = 1 << 20;
    // A CR LF split by a chunk boundary, then a line of several chunks.
    std::string bytes(chunk - 1, 'a');
    bytes += "\r\n";
    std::string longline(3 * chunk + 7, 'b');
    bytes += longline + "\r\nend";
    lines got = read_lines(d.file("big", bytes));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::string(chunk - 1, 'a') + "\n");
    EXPECT_EQ(got[1], longline + "\n");
    EXPECT_EQ(got[2], "end");
    // A lone CR at a chunk boundary stays.
    std::string lone(chunk - 1, 'c');
    lone += "\rd\n";
    EXPECT_EQ(read_lines(d.file("lone", lone)), lines{std::string(chunk - 1, 'c') + "\rd\n"});
}

// Line feeds are looked for 64 bytes at a time and remembered for the next
// lines: lines of every length up to two blocks, empty lines after each
// other, line ends on each side of a block's and of a chunk's boundary.
TEST(TextIn, LinesOfEveryLength)
{
    temp_dir d;
    std::string bytes;
    lines want;
    for (std::size_t i = 0; bytes.size() < (5u << 19); ++i) {
        std::string line(i % 131, char('a' + i % 26));
        line += '\n';
        if (i % 7 == 0) line += "\n\n";
        bytes += line;
        want.push_back(line.substr(0, i % 131 + 1));
        if (i % 7 == 0) want.insert(want.end(), 2, "\n");
    }
    EXPECT_EQ(read_lines(d.file("every", bytes)), want);
    EXPECT_EQ(read_in_blocks(d.file("every", bytes)), want);
    bytes += "tail";
    want.push_back("tail");
    EXPECT_EQ(read_lines(d.file("tail", bytes)), want);
    EXPECT_EQ(read_in_blocks(d.file("tail", bytes)), want);
}

// Taken a block at a time, a file gives the lines it gives one at a time:
// text-mode ends, NULs, lines across the read chunks and longer than one.
TEST(TextIn, BlocksOfLinesAsLinesOneByOne)
{
    temp_dir d;
    const std::size_t chunk = 1 << 20;
    std::string chunks(chunk - 1, 'a');
    chunks += "\r\n" + std::string(3 * chunk + 7, 'b') + "\r\nend\n";
    for (std::size_t i = 0; chunks.size() < 5 * chunk; ++i)
        chunks += std::string(i % 97, 'c') + '\n';
    const std::string cases[] = {
        "one\r\ntwo\nthree",
        "a\rb\r\r\nc\r",
        "x\ny\x1az\nw\n",
        "",
        "\n\n\n",
        std::string("a\nb\0\0c\nd\ne\0\nf\n\0", 15),
        chunks,
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        const std::string path = d.file("f" + std::to_string(n++), bytes);
        EXPECT_EQ(read_in_blocks(path), read_lines(path)) << "case " << n;
    }
}

TEST(TextIn, OnlyRegularFilesOpen)
{
    temp_dir d;
    text_in in;
    EXPECT_FALSE(text_open_read(in, d.path));
    EXPECT_EQ(in.error, EISDIR);
    EXPECT_FALSE(text_open_read(in, d.path + "/missing"));
    EXPECT_EQ(in.error, ENOENT);
    std::string fifo = d.path + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(text_open_read(in, fifo));
    EXPECT_EQ(in.error, NOT_REGULAR_FILE);
}

TEST(TextOut, LineFeedsBecomeCrLf)
{
    temp_dir d;
    std::string p = d.path + "/out";
    text_out out;
    ASSERT_TRUE(text_create(out, p));
    EXPECT_TRUE(text_write(out, "a\nb\r\n\fc"));
    std::string big(300000, 'x');
    EXPECT_TRUE(text_write(out, big + "\n"));
    ASSERT_TRUE(text_close(out));
    std::ifstream f(p, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "a\r\nb\r\r\n\fc" + big + "\r\n");
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The names in `dir` that begin with ".".
std::vector<std::string> hidden_in(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (struct dirent* e = d ? ::readdir(d) : nullptr)
        if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            names.emplace_back(e->d_name);
    if (d) ::closedir(d);
    return names;
}

TEST(TextOut, ReplacesTheFileOnlyWhenClosed)
{
    temp_dir d;
    std::string p = d.file("x.ref", "old");
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    text_out out;
    ASSERT_TRUE(text_create(out, p));
    EXPECT_TRUE(text_write(out, std::string(300000, 'n')));
    EXPECT_EQ(slurp(p), "old");
    std::vector<std::string> hidden = hidden_in(d.path);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].rfind(".x.ref.vok-", 0), 0u) << hidden[0];
    ASSERT_TRUE(text_close(out));
    EXPECT_EQ(slurp(p), std::string(300000, 'n'));
    EXPECT_TRUE(hidden_in(d.path).empty());
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(TextOut, ALinkIsReplacedNotFollowed)
{
    temp_dir d;
    std::string src = d.file("a.c", "source");
    ASSERT_EQ(::symlink("a.c", (d.path + "/x.ref").c_str()), 0);
    text_out out;
    ASSERT_TRUE(text_create(out, d.path + "/x.ref"));
    text_write(out, "report");
    ASSERT_TRUE(text_close(out));
    EXPECT_EQ(slurp(src), "source");
    EXPECT_EQ(slurp(d.path + "/x.ref"), "report");
}

TEST(TextOut, RefusesWhatItMayNotReplace)
{
    temp_dir d;
    ASSERT_EQ(::mkdir((d.path + "/dir.ref").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((d.path + "/fifo.ref").c_str(), 0600), 0);
    const std::pair<std::string, int> cases[] = {
        {"dir.ref", EISDIR},
        {"fifo.ref", NOT_REGULAR_FILE},
        {"nodir/x.ref", ENOENT},
    };
    for (const auto& [name, error] : cases) {
        text_out out;
        EXPECT_FALSE(text_create(out, d.path + "/" + name)) << name;
        EXPECT_EQ(out.error, error) << name;
    }
    EXPECT_TRUE(hidden_in(d.path).empty());
    EXPECT_EQ(error_text(NOT_REGULAR_FILE), "Not a regular file");
    EXPECT_EQ(error_text(ENOSPC), "No space left on device");
}

// Room taken ahead for more than is written: the text is what was
// written, and the room past it is given back when the file is closed.
TEST(TextOut, RoomTakenAheadIsGivenBackWhenClosed)
{
    temp_dir d;
    std::string p = d.path + "/x.ref";
    text_out out;
    ASSERT_TRUE(text_create(out, p));
    std::string text;
    for (int i = 0; i < 40; ++i) {
        const std::string part(300000 + i, char('a' + i % 26));
        text_reserve(out, std::uint64_t(64) << 20);
        EXPECT_TRUE(text_write_raw(out, part));
        text += part;
    }
    ASSERT_TRUE(text_close(out));
    EXPECT_EQ(slurp(p), text);
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(std::uint64_t(st.st_size), text.size());
    EXPECT_LT(std::uint64_t(st.st_blocks) * 512, text.size() + (std::uint64_t(1) << 20));
}

TEST(TextOut, WriteErrorsAreReportedAndWhatWasWrittenKept)
{
    temp_dir d;
    std::string p = d.path + "/x.ref";
    text_out out;
    ASSERT_TRUE(text_create(out, p));
    int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full here";
    ASSERT_GE(::dup2(full, out.fd), 0); // every write now fails: the disk is full
    ::close(full);
    text_reserve(out, std::uint64_t(64) << 20); // refused: no room is taken there
    text_write(out, "some text\n");
    EXPECT_FALSE(text_close(out));
    EXPECT_EQ(out.error, ENOSPC);
    EXPECT_EQ(::access(p.c_str(), F_OK), 0);
    EXPECT_TRUE(hidden_in(d.path).empty());
}

TEST(UnmatchedReason, SaysWhatIsThereInstead)
{
    temp_dir d;
    d.file(".hid.c", "");
    ASSERT_EQ(::mkdir((d.path + "/sub.c").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((d.path + "/f.c").c_str(), 0600), 0);
    const std::pair<std::string, int> cases[] = {
        {"none.c", ENOENT}, {"*.x", ENOENT},           {"nodir/a.c", ENOENT},
        {"sub.c", EISDIR},  {"f.c", NOT_REGULAR_FILE}, {".hid.c", HIDDEN_NAME},
    };
    for (const auto& [name, error] : cases)
        EXPECT_EQ(unmatched_reason(d.path + "/" + name), error) << name;
}

TEST(FindFirst, VisibleRegularFilesInByteOrder)
{
    temp_dir d;
    for (const char* n : {"b.c", "a.c", "B.C", ".hidden.c", "x.h", "zz.c"}) d.file(n, "");
    ASSERT_EQ(::mkdir((d.path + "/dir.c").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("a.c", (d.path + "/link.c").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (d.path + "/dangling.c").c_str()), 0);
    find_record rec;
    std::vector<std::string> got;
    for (bool ok = find_first(rec, d.path + "/*.c"); ok; ok = find_next(rec))
        got.push_back(rec.found_name);
    EXPECT_EQ(got, (std::vector<std::string>{"B.C", "a.c", "b.c", "link.c", "zz.c"}));
    EXPECT_EQ(rec.dir, d.path + "/");
    EXPECT_FALSE(find_first(rec, d.path + "/q*.c"));
}

// A match is opened by its name in the directory its search kept open, the
// one searched, even once the search has gone on to another directory of
// files of the same names, and once the first has lost its name.
TEST(FindFirst, MatchOpenedInTheDirectorySearched)
{
    temp_dir d;
    ASSERT_EQ(::mkdir((d.path + "/one").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((d.path + "/two").c_str(), 0700), 0);
    d.file("one/a.c", "first\n");
    d.file("two/a.c", "second\n");
    find_record rec;
    ASSERT_TRUE(find_first(rec, d.path + "/one/*.c"));
    const dir_ref one = rec.opened;
    if (!one) GTEST_SKIP() << "directories are not kept open where descriptors are few";
    const std::string name = rec.found_name;
    ASSERT_TRUE(find_first(rec, d.path + "/two/*.c"));
    ASSERT_EQ(::rename((d.path + "/one").c_str(), (d.path + "/moved").c_str()), 0);
    for (const auto& [dir, want] : {std::pair{one, "first\n"}, std::pair{rec.opened, "second\n"}}) {
        text_in in;
        ASSERT_TRUE(text_open_read(in, d.path + "/none/" + name, dir.get(), name)) << want;
        text_line line;
        ASSERT_TRUE(text_read_line(in, line));
        EXPECT_EQ(std::string(line.text, line.size), want);
        text_close(in);
    }
}

} // namespace

namespace {

bool any_name(const std::string& last, const char* name) { return shell_match(last.c_str(), name); }

// The paths a tree search yields, each with the test directory cut off.
std::vector<std::string> tree_paths(const std::string& root, const std::string& pattern)
{
    tree_record rec;
    std::vector<std::string> got;
    for (bool ok = tree_first(rec, root + "/" + pattern, any_name); ok; ok = tree_next(rec)) {
        const tree_match& m = tree_current(rec);
        std::string p = m.path.substr(root.size() + 1);
        got.push_back(m.dir_failed ? "failed " + p : p);
        if (!m.dir_failed) {
            EXPECT_EQ(m.path.find('/', m.name_at), std::string::npos) << m.path;
        }
    }
    return got;
}

struct tree_fixture : ::testing::Test {
    temp_dir d;
    void SetUp() override
    {
        for (const char* dir : {"src", "src/lib", "src/a-b", "src/.git", "src/lib/deep"})
            ASSERT_EQ(::mkdir((d.path + "/" + dir).c_str(), 0700), 0);
        for (const char* n :
             {"src/a.c", "src/B.c", "src/a.h", "src/.hid.c", "src/lib/x.c", "src/lib/y_test.c",
              "src/lib/deep/x.c", "src/.git/z.c", "src/a-b/q.c"})
            d.file(n, "");
        ASSERT_EQ(::symlink("lib", (d.path + "/src/link_dir").c_str()), 0);
        ASSERT_EQ(::symlink("a.c", (d.path + "/src/link.c").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (d.path + "/src/dangling.c").c_str()), 0);
    }
};

TEST_F(tree_fixture, WholeTreeInByteOrderOfTheLowerPath)
{
    // Hidden names and the link to a directory are passed over; the link
    // to a file is a file.
    EXPECT_EQ(tree_paths(d.path, "src/**"),
              (std::vector<std::string>{"src/B.c", "src/a-b/q.c", "src/a.c", "src/a.h",
                                        "src/lib/deep/x.c", "src/lib/x.c", "src/lib/y_test.c",
                                        "src/link.c"}));
    EXPECT_EQ(tree_paths(d.path, "src/**/x.c"),
              (std::vector<std::string>{"src/lib/deep/x.c", "src/lib/x.c"}));
}

TEST_F(tree_fixture, ComponentsAroundTrees)
{
    struct tree_case {
        const char* pattern;
        std::vector<std::string> want;
    };
    const tree_case cases[] = {
        {"src/**/a.c", {"src/a.c"}}, // "**" includes no directory at all
        {"src/**/*_test.c", {"src/lib/y_test.c"}},
        {"src/**/**/x.c", {"src/lib/deep/x.c", "src/lib/x.c"}}, // each match once
        {"**/lib/**/x.c", {"src/lib/deep/x.c", "src/lib/x.c"}},
        {"src/lib/*.c", {"src/lib/x.c", "src/lib/y_test.c"}},
        {"src//lib/x.c", {"src//lib/x.c"}},         // the directory part as written
        {"src/link_dir/x.c", {"src/link_dir/x.c"}}, // a named link is followed
        {"src/.git/*.c", {"src/.git/z.c"}},         // so is a named hidden directory
        {"src/l*/x.c", {}},                         // directory parts are literal
        {"src/.hid.c", {}},
        {"src/dangling.c", {}},
        {"nowhere/**", {}},
        {"src/a.c/**", {}},
    };
    for (const tree_case& c : cases) EXPECT_EQ(tree_paths(d.path, c.pattern), c.want) << c.pattern;
}

TEST_F(tree_fixture, UnreadableDirectoryStandsWhereItsFilesWould)
{
    std::string locked = d.path + "/src/lib/deep";
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    bool readable = ::access(locked.c_str(), R_OK) == 0;
    std::vector<std::string> got = tree_paths(d.path, "src/**/*.c");
    ::chmod(locked.c_str(), 0700);
    if (readable) GTEST_SKIP() << "file permissions do not bind this user";
    EXPECT_EQ(got,
              (std::vector<std::string>{"src/B.c", "src/a-b/q.c", "src/a.c", "failed src/lib/deep",
                                        "src/lib/x.c", "src/lib/y_test.c", "src/link.c"}));
}

TEST(ShellMatch, AsFnmatchWithoutFlags)
{
    EXPECT_TRUE(shell_match("*.[ch]", "a.h"));
    EXPECT_FALSE(shell_match("*.[ch]", "a.C"));
    EXPECT_TRUE(shell_match("a?c", "abc"));
    EXPECT_FALSE(shell_match("a?c", "ac"));
    EXPECT_TRUE(shell_match("*", ".x")); // hidden names are the search's to refuse
    EXPECT_TRUE(shell_match("[!a]*", "ba"));
    EXPECT_TRUE(shell_match("\\*", "*"));
}

} // namespace
