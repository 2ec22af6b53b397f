#include "input/input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct temp_dir {
    std::string path;
    temp_dir()
    {
        char t[] = "/tmp/vok-test-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~temp_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
    void file(const std::string& name) { std::ofstream(path + "/" + name) << "x\n"; }
};

TEST(Input, MatchesComeWithTheirTagsInOrder)
{
    temp_dir d;
    for (const char* n : {"main.c", "a.b.c", "LongFileName.c", "skip.h"}) d.file(n);
    input_reset();
    ASSERT_TRUE(open_first((d.path + "/*").c_str()));
    std::vector<std::string> got;
    file_match m;
    while (next_file(m)) got.push_back(m.name + "|" + m.tag + "|" + m.path);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "LongFileName.c|LongFile|" + d.path + "/LongFileName.c",
                       "a.b.c|a       |" + d.path + "/a.b.c",
                       "main.c|main    |" + d.path + "/main.c",
                   }));
    EXPECT_EQ(report_name(nullptr), "LongFileName.ref");
    EXPECT_EQ(report_name("out"), "out.ref");
    EXPECT_FALSE(open_first((d.path + "/none").c_str()));
}

TEST(Input, FilesPassedOverAreCountedUntilAFreshRun)
{
    input_reset();
    testing::internal::CaptureStderr();
    file_not_opened("gone.c");
    file_not_read("bad.c");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open gone.c\nCannot read bad.c\n");
    EXPECT_EQ(skipped_files(), 2);
    input_reset();
    EXPECT_EQ(skipped_files(), 0);
}

} // namespace
