// Tests of the option pass and concat_str.
#include "run/base/settings.h"
#include "run/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct parsed {
    run_settings s;
    std::vector<std::string> left; // words not consumed
};

// The option pass works on the global settings, so they are reset first and copied out afterwards;
// without the reset, options of one call would show in the next. Consumed words are nulled in the
// array, and what is not null is left.
parsed parse(std::vector<const char*> words)
{
    settings = run_settings();
    option_pass(int(words.size()), words.data());
    parsed p{settings, {}};
    for (const char* w : words)
        if (w) p.left.emplace_back(w);
    return p;
}

TEST(Options, LettersAndWords)
{
    parsed p = parse({"-NIC", "foo"});
    EXPECT_EQ(p.s.opt_modern, 0);
    EXPECT_EQ(p.s.page_width, 80);
    EXPECT_EQ(p.s.sym_len, 31);
    EXPECT_EQ(p.s.opt_concat, 1);
    EXPECT_EQ(p.s.refs_per_line, 7);
    EXPECT_EQ(p.left, std::vector<std::string>{"foo"});

    // "o" takes the next word as the output name.
    p = parse({"-on", "name", "a", "-p", "b"});
    EXPECT_EQ(p.s.page_width, 132); // letters after "o" are ignored
    EXPECT_STREQ(p.s.out_name, "name");
    EXPECT_EQ(p.s.opt_listing, 1);
    EXPECT_EQ(p.left, (std::vector<std::string>{"a", "b"}));

    // The later "-o" wins and takes "-y" as its value despite the dash. The empty word is kept as
    // an operand, while the lone "-" is consumed.
    p = parse({"-", "-o", "x", "-o", "-y", "", "-vvs"});
    EXPECT_STREQ(p.s.out_name, "-y");
    EXPECT_EQ(p.s.opt_verbose, 2);
    EXPECT_EQ(p.s.opt_spool, 1);
    EXPECT_EQ(p.left, std::vector<std::string>{""});

    p = parse({"-cM", "a", "-m"});
    EXPECT_EQ(p.s.opt_modern, 2);
    EXPECT_EQ(p.s.opt_concat, 1);
}

TEST(Options, RefsPerLineTable)
{
    struct row {
        std::vector<const char*> opts;
        int want;
    };
    // The eight rows are the subsets of n, c and i. The cost of a letter depends on the others:
    // "c" takes two from 24, but one from 13.
    const row rows[] = {{{}, 24},     {{"-c"}, 22},  {{"-i"}, 19}, {{"-ic"}, 17},
                        {{"-n"}, 13}, {{"-nc"}, 12}, {{"-ni"}, 9}, {{"-nic"}, 7}};
    for (const row& r : rows) EXPECT_EQ(parse(r.opts).s.refs_per_line, r.want);
}

TEST(Options, BadCommandLinesEndInUsage)
{
    // The death test runs the statement in a child process, so the exit does not end the test
    // program.
    EXPECT_EXIT(parse({"-x", "foo"}), testing::ExitedWithCode(255),
                "^\nABORT:- \\?VOK-E-parameter error\n$");
    EXPECT_EXIT(parse({"foo", "-o"}), testing::ExitedWithCode(255), "parameter error");
    EXPECT_EXIT(parse({"-pq"}), testing::ExitedWithCode(255), "parameter error");
}

TEST(ConcatStr, EmptiesThenAppends)
{
    std::string buf = "old";
    EXPECT_EQ(concat_str(buf, {"foo", ".c"}), "foo.c");
    EXPECT_EQ(concat_str(buf, {}), "");
}

} // namespace
