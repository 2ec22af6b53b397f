#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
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

struct temp_dir {
    std::string path;
    temp_dir()
    {
        char t[] = "/tmp/vok-test-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~temp_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string& name, const std::string& bytes) const
    {
        std::string p = path + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

std::vector<std::string> read_lines(const std::string& path)
{
    text_in in;
    EXPECT_TRUE(text_open_read(in, path));
    std::vector<std::string> lines;
    std::string_view line;
    while (text_read_line(in, line)) lines.emplace_back(line);
    text_close(in);
    return lines;
}

using lines = std::vector<std::string>;

TEST(TextIn, TextModeLines)
{
    temp_dir d;
    EXPECT_EQ(read_lines(d.file("a", "one\r\ntwo\nthree")), (lines{"one\n", "two\n", "three"}));
    EXPECT_EQ(read_lines(d.file("b", "a\rb\r\r\nc\r")), (lines{"a\rb\r\n", "c\r"}));
    EXPECT_EQ(read_lines(d.file("c", "x\ny\x1az\nw\n")), (lines{"x\n", "y"}));
    EXPECT_EQ(read_lines(d.file("d", "")), lines{});
    EXPECT_EQ(read_lines(d.file("e", std::string("n\0l\n", 4))), lines{std::string("n\0l\n", 4)});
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

TEST(TextIn, OnlyRegularFilesOpen)
{
    temp_dir d;
    text_in in;
    EXPECT_FALSE(text_open_read(in, d.path));
    EXPECT_FALSE(text_open_read(in, d.path + "/missing"));
    std::string fifo = d.path + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(text_open_read(in, fifo));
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

TEST(TextOut, WriteErrorsAreReported)
{
    text_out out;
    ASSERT_TRUE(text_create(out, "/dev/full"));
    text_write(out, "some text\n");
    EXPECT_FALSE(text_close(out));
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

} // namespace
