// Tests of the input files: matches, their order, names and tags.
#include "input/input.h"

#include "run/base/settings.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(Input, MatchesComeWithTheirTagsInOrder)
{
    temp_dir d;
    for (const char* n : {"main.c", "a.b.c", "LongFileName.c", "skip.h"}) d.file(n);
    input_reset();
    ASSERT_TRUE(open_first((d.path + "/*").c_str()));
    std::vector<std::string> got;
    file_match m;
    while (next_file(m)) got.push_back(m.name + "|" + m.tag + "|" + m.path);
    // Byte order puts "L" before "a". The tag is the name up to its first dot, cut or padded to
    // eight characters: "LongFileName" gives "LongFile", "a.b.c" gives "a" and seven spaces.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "LongFileName.c|LongFile|" + d.path + "/LongFileName.c",
                       "a.b.c|a       |" + d.path + "/a.b.c",
                       "main.c|main    |" + d.path + "/main.c",
                   }));
    // With no name given, the report takes that of the first match, its extension replaced.
    EXPECT_EQ(report_name(nullptr), "LongFileName.ref");
    EXPECT_EQ(report_name("out"), "out.ref");
    EXPECT_FALSE(open_first((d.path + "/none").c_str()));
}

TEST(Input, FilesPassedOverAreCountedUntilAFreshRun)
{
    input_reset();
    testing::internal::CaptureStderr();
    file_not_opened("gone.c", ENOENT);
    file_not_read("bad.c", EIO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vok: gone.c: No such file or directory\nCannot open gone.c\n"
              "vok: bad.c: Input/output error\nCannot read bad.c\n");
    // One for each of the two calls above, whether the file failed to open or to be read.
    EXPECT_EQ(skipped_files(), 2);
    input_reset();
    EXPECT_EQ(skipped_files(), 0);
}

// Today's C: the path as matched names the file, the tag keeps the
// extension, and a word naming a directory stands for its tree.
TEST(Input, ModernMatchesOfATree)
{
    temp_dir d;
    ASSERT_EQ(::mkdir((d.path + "/lib").c_str(), 0700), 0);
    for (const char* n : {"count.c", "count.h", "count.txt", "lib/table_driver.c", "lib.c"})
        d.file(n);
    settings = run_settings();
    // The settings are global, so they are put back to their defaults below, before later tests in
    // the same process see them.
    settings.opt_modern = 1;
    input_reset();
    std::vector<std::string> got;
    for (const std::string& word : {d.path, d.path + "/lib/", d.path + "/*.h"}) {
        ASSERT_TRUE(open_first(word.c_str())) << word;
        file_match m;
        while (next_file(m)) got.push_back(std::string(m.tag) + "|" + m.path.substr(d.path.size()));
        EXPECT_EQ(m.name, m.path);
    }
    settings = run_settings();
    // "lib.c" comes before "lib/table_driver.c" because "." sorts below "/". The words overlap,
    // and a file reached through two of them is listed twice: the table driver by the tree and by
    // "lib/", count.h by the tree and by "*.h".
    EXPECT_EQ(got, (std::vector<std::string>{
                       "count.c |/count.c",
                       "count.h |/count.h",
                       "lib.c   |/lib.c",
                       "table_dr|/lib/table_driver.c",
                       "table_dr|/lib/table_driver.c",
                       "count.h |/count.h",
                   }));
    // Still the first match of the first word, though two more searches have run since.
    EXPECT_EQ(report_name(nullptr), "count.ref");
}

TEST(Input, ModernLastPartWithoutADotMeansSourcesAndHeaders)
{
    temp_dir d;
    for (const char* n : {"a_test.c", "a_test.h", "a_test.cc", "a_test", "A_TEST.C", "b.c"})
        d.file(n);
    settings = run_settings();
    settings.opt_modern = 1;
    input_reset();
    // A search that finds nothing gives an empty list, as the last case needs.
    auto names = [&](const std::string& pattern) {
        std::vector<std::string> got;
        if (!open_first((d.path + "/" + pattern).c_str())) return got;
        file_match m;
        while (next_file(m)) got.push_back(m.path.substr(d.path.size() + 1));
        return got;
    };
    using names_list = std::vector<std::string>;
    EXPECT_EQ(names("*_test"), (names_list{"a_test.c", "a_test.h"}));
    EXPECT_EQ(names("*_test*"), (names_list{"a_test.c", "a_test.h"}));
    // A last part with a dot is matched as written, and case counts: A_TEST.C stays out.
    EXPECT_EQ(names("*.[ch]"), (names_list{"a_test.c", "a_test.h", "b.c"}));
    EXPECT_EQ(names("*_test.cc"), (names_list{"a_test.cc"}));
    EXPECT_EQ(names("a_test"), (names_list{"a_test.c", "a_test.h"}));
    // Only A_TEST.C begins with one of these letters, and its ".C" is not taken for a source
    // ending.
    EXPECT_EQ(names("[AB]*"), (names_list{}));
    settings = run_settings();
}

} // namespace
