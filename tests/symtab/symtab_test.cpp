#include "input/input.h"
#include "run/run.h"
#include "scan/scan.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Pool, PiecesAreAlignedAndBlocksChain)
{
    pool_reset();
    pool_reset(); // on an empty pool: nothing to do
    EXPECT_EQ(pool.pool_head, nullptr);
    char* a = static_cast<char*>(pool_alloc(10));
    ASSERT_NE(pool.pool_head, nullptr);
    EXPECT_EQ(pool.pool_left, std::ptrdiff_t(POOL_PIECE_MAX - 16));
    char* b = static_cast<char*>(pool_alloc(4));
    char* c = static_cast<char*>(pool_alloc(29));
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(pool.pool_left, std::ptrdiff_t(POOL_PIECE_MAX - 56));
    // A piece that does not fit the rest of the block takes a new block.
    pool_block* first = pool.pool_head;
    pool_alloc(std::size_t(pool.pool_left) - 8);
    EXPECT_EQ(pool.pool_head, first);
    pool_alloc(16);
    EXPECT_NE(pool.pool_head, first);
    EXPECT_EQ(pool.pool_head->link, first);
    pool_alloc(POOL_PIECE_MAX); // exactly an empty block
    pool_reset();
    EXPECT_EQ(pool.pool_head, nullptr);
    EXPECT_EQ(pool.pool_left, 0);
}

TEST(Pool, TooLargeARequestIsFatal)
{
    EXPECT_EXIT(pool_alloc(POOL_PIECE_MAX + 1), testing::ExitedWithCode(255),
                "Trying to get too much: 512");
}

// Enters each word as the scanner would leave it, then returns the
// entries as "token|tag|lines".
std::vector<std::string> table(const std::vector<std::pair<std::string, std::string>>& words,
                               int sym_len = 8)
{
    settings = run_settings();
    settings.sym_len = sym_len;
    settings.opt_concat = 1;
    pool_reset();
    sym_tree tree;
    line_no = 0;
    for (auto& [word, tag] : words) {
        ++line_no;
        std::memset(token, 0, sizeof token);
        std::string t = word.substr(0, std::size_t(sym_len) + 2);
        t.resize(std::size_t(sym_len) + 2, ' ');
        std::memcpy(token, t.data(), t.size());
        std::memset(file_tag, ' ', 8);
        std::memcpy(file_tag, tag.data(), tag.size());
        enter_token(tree);
    }
    std::vector<std::string> out;
    std::size_t w = std::size_t(sym_len) + 2;
    for (const sym_node* n : tree_in_order(tree)) {
        std::string name(n->key + w, w), tag(n->key + 2 * w, 8);
        std::string e = name.substr(0, name.find_last_not_of(' ') + 1) + "|" +
                        tag.substr(0, tag.find_last_not_of(' ') + 1) + "|";
        for (const ref_entry* r = n->first_ref; r; r = r->next) e += std::to_string(r->line) + ",";
        out.push_back(e);
    }
    return out;
}

using entries = std::vector<std::string>;

TEST(SymbolTable, KeyOrder)
{
    EXPECT_EQ(table({{"count", "A"}, {"COUNT", "A"}, {"Count", "A"}, {"count", "A"}}),
              (entries{"COUNT|A|2,", "Count|A|3,", "count|A|1,4,"}));
    EXPECT_EQ(table({{"f()", "A"}, {"f", "A"}, {"F", "A"}}),
              (entries{"F|A|3,", "f|A|2,", "f()|A|1,"}));
    EXPECT_EQ(table({{"abc", "A"}, {"ab", "A"}, {"aa", "A"}, {"a_b", "A"}, {"a1", "A"}, {"a$", "A"}}),
              (entries{"a$|A|6,", "a1|A|5,", "a_b|A|4,", "aa|A|3,", "ab|A|2,", "abc|A|1,"}));
    EXPECT_EQ(table({{"i", "B"}, {"i", "A"}, {"i", "B"}}), (entries{"i|A|2,", "i|B|1,3,"}));
    // A name and its "()" form sort by the same key, plain first.
    EXPECT_EQ(table({{"ab()", "A"}, {"ab", "A"}, {"abc", "A"}}),
              (entries{"ab|A|2,", "ab()|A|1,", "abc|A|3,"}));
}

TEST(SymbolTable, SortedInputOfManyNames)
{
    std::vector<std::pair<std::string, std::string>> words;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "v%07d", i);
        words.push_back({name, "T"});
    }
    entries got = table(words, 31);
    ASSERT_EQ(got.size(), std::size_t(n));
    EXPECT_EQ(got.front(), "v0000000|T|1,");
    EXPECT_EQ(got.back(), "v0199999|T|200000,");
}

} // namespace
