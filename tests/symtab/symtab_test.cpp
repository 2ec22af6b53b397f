// Tests of the symbol pool, the table and its walk in key order.
#include "run/base/settings.h"
#include "symtab/idents.h"
#include "symtab/pool.h"
#include "symtab/symtab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Carves the rest of the pool's region.
void use_up(sym_pool& pool)
{
    while (pool.pool_left > 0) pool_alloc(pool, 8);
}

TEST(Pool, PiecesAreAlignedAndRegionsChain)
{
    sym_pool pool;
    pool_reset(pool); // on an empty pool: nothing to do
    EXPECT_EQ(pool.pool_head, nullptr);
    char* a = static_cast<char*>(pool_alloc(pool, 10));
    ASSERT_NE(pool.pool_head, nullptr);
    std::ptrdiff_t room = std::ptrdiff_t(pool.pool_head->size - sizeof(pool_block));
    EXPECT_EQ(pool.pool_head->size, POOL_FIRST_REGION);
    EXPECT_EQ(pool.pool_left, room - 16);
    char* b = static_cast<char*>(pool_alloc(pool, 4));
    char* c = static_cast<char*>(pool_alloc(pool, 29));
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(pool.pool_left, room - 56);
    // A piece that does not fit the rest of the region takes a new, larger one.
    pool_block* first = pool.pool_head;
    while (pool.pool_left > 8) pool_alloc(pool, 8);
    EXPECT_EQ(pool.pool_head, first);
    pool_alloc(pool, 16);
    EXPECT_NE(pool.pool_head, first);
    EXPECT_EQ(pool.pool_head->link, first);
    EXPECT_EQ(pool.pool_head->size, 2 * POOL_FIRST_REGION);
    pool_alloc(pool, POOL_PIECE_MAX);
    // A cleared pool carves the same regions again, before any new one.
    pool_block* second = pool.pool_head;
    pool_clear(pool);
    EXPECT_EQ(pool.pool_head, nullptr);
    EXPECT_EQ(pool_alloc(pool, 8), a);
    use_up(pool);
    pool_alloc(pool, 8);
    EXPECT_EQ(pool.pool_head, second);
    EXPECT_EQ(pool.spare, nullptr);
    use_up(pool);
    pool_alloc(pool, 8);
    EXPECT_EQ(pool.pool_head->size, 4 * POOL_FIRST_REGION);
    pool_reset(pool);
    EXPECT_EQ(pool.pool_head, nullptr);
    EXPECT_EQ(pool.spare, nullptr);
    EXPECT_EQ(pool.pool_left, 0);
}

TEST(Pool, TooLargeARequestIsFatal)
{
    sym_pool pool;
    EXPECT_EXIT(pool_alloc(pool, POOL_PIECE_MAX + 1), testing::ExitedWithCode(255),
                "Trying to get too much: 512");
    // Even where the region in use has the room.
    pool_alloc(pool, 8);
    EXPECT_EXIT(pool_alloc(pool, 1000), testing::ExitedWithCode(255),
                "Trying to get too much: 1000");
    pool_reset(pool);
}

std::vector<std::string>* seen;

// A key's numbers as the walk keeps them in order, from unit `at` of its
// lines on; `at` goes past them.
std::vector<int> walk_lines(const sym_walk& walk, const walk_item& first, std::size_t& at)
{
    std::vector<int> out;
    const bool wide = walk.wide_tags[first.tag] & WIDE_LINES;
    for (std::uint32_t k = 0; k < first.key_refs; ++k) {
        const line_unit* u = walk.lines.data() + at;
        int v = u[0];
        if (wide)
            std::memcpy(&v, u, sizeof v);
        else if (v & UNIT_MARK)
            v = (v & ~UNIT_MARK) | LINE_MARK;
        out.push_back(v);
        at += wide ? 2 : 1;
    }
    return out;
}

// One key: its places of the walk, the first naming it; `at` is where its
// numbers begin in the walk's lines.
void collect(const sym_walk& walk, const walk_item* begin, const walk_item* end, std::size_t& at)
{
    std::size_t w = std::size_t(settings.sym_len) + 2;
    std::string name(token_of(begin->entry->ident), w), tag(walk.tags[begin->tag].data(), 8);
    std::string e = name.substr(0, name.find_last_not_of(' ') + 1) + "|" +
                    tag.substr(0, tag.find_last_not_of(' ') + 1) + "|";
    std::vector<int> numbers;
    for (const walk_item* p = begin; p < end; ++p) {
        EXPECT_EQ(p->tag, begin->tag);
        for (std::uint32_t i = 0; i < p->entry->count; ++i) {
            e += std::to_string(p->entry->lines()[i]) + ",";
            numbers.push_back(p->entry->lines()[i]);
        }
    }
    EXPECT_EQ(begin->key_refs, numbers.size());
    EXPECT_EQ(walk_lines(walk, *begin, at), numbers) << e;
    seen->push_back(e);
}

// Enters each (token, file tag, line) as the scanner would leave it, a
// new file at each entry marked so, as a combined run does, then returns
// the keys in walk order as "token|tag|lines".
struct entry_in {
    std::string word, tag;
    int line;
    bool new_file = false;
};

// The table's keys packed onto `keys`, as the file after those before.
void pack(sym_tree& tree, sym_keys& keys, std::uint32_t& files)
{
    std::size_t from = keys.files.size();
    tree_pack(tree, keys.files);
    for (std::size_t i = from; i < keys.files.size(); ++i) keys.files[i].file = files;
    ++files;
    tree_release(tree);
}

// The entries of `words`, packed and put in order: the walk, its keys and
// the identifiers they name.
struct walked {
    ident_shards shared;
    sym_keys keys;
    sym_walk walk;
    ~walked() { idents_reset(shared); } // gives the shared identifiers' memory back
};

void walk_words(walked& out, const std::vector<entry_in>& words, int sym_len)
{
    settings = run_settings();
    settings.sym_len = sym_len;
    settings.opt_concat = 1;
    derive_widths(settings);
    sym_tree tree;
    tree.shared = &out.shared;
    std::uint32_t files = 0;
    for (const entry_in& e : words) {
        if (e.new_file && &e != &words.front()) pack(tree, out.keys, files);
        std::string t = e.word.substr(0, std::size_t(sym_len) + 2);
        t.resize(std::size_t(sym_len) + 2, ' ');
        std::string tag = e.tag;
        tag.resize(8, ' ');
        enter_token(tree, t.c_str(), tag.c_str(), e.line);
    }
    pack(tree, out.keys, files);
    keys_take_idents(out.keys, out.shared);
    keys_in_order(out.keys, out.walk);
}

std::vector<std::string> table(const std::vector<entry_in>& words, int sym_len = 8)
{
    walked w;
    walk_words(w, words, sym_len);
    std::vector<std::string> out;
    seen = &out;
    const walk_order& order = w.walk.order;
    std::size_t at = 0;
    for (std::size_t i = 0, j; i < order.size(); i = j) {
        EXPECT_NE(order[i].key_refs, 0u);
        for (j = i + 1; j < order.size() && order[j].key_refs == 0;) ++j;
        collect(w.walk, &order[i], &order[j], at);
    }
    EXPECT_EQ(at, w.walk.lines.size());
    return out;
}

using entries = std::vector<std::string>;

TEST(SymbolTable, KeyOrder)
{
    EXPECT_EQ(table({{"count", "A", 1}, {"COUNT", "A", 2}, {"Count", "A", 3}, {"count", "A", 3}}),
              (entries{"COUNT|A|2,", "Count|A|3,", "count|A|1,3,"}));
    EXPECT_EQ(table({{"f()", "A", 1}, {"f", "A", 2}, {"F", "A", 3}}),
              (entries{"F|A|3,", "f|A|2,", "f()|A|1,"}));
    EXPECT_EQ(table({{"abc", "A", 1},
                     {"ab", "A", 2},
                     {"aa", "A", 3},
                     {"a_b", "A", 4},
                     {"a1", "A", 5},
                     {"a$", "A", 6}}),
              (entries{"a$|A|6,", "a1|A|5,", "a_b|A|4,", "aa|A|3,", "ab|A|2,", "abc|A|1,"}));
    EXPECT_EQ(table({{"ab()", "A", 1}, {"ab", "A", 2}, {"abc", "A", 3}}),
              (entries{"ab|A|2,", "ab()|A|1,", "abc|A|3,"}));
    // Tokens that agree on their first word and differ in their last.
    EXPECT_EQ(table({{"abcdefgh()", "A", 1}, {"abcdefgh", "A", 2}, {"abcdefgh()", "A", 3}}),
              (entries{"abcdefgh|A|2,", "abcdefgh()|A|1,3,"}));
    // Names sharing their first eight characters still sort by the rest.
    EXPECT_EQ(table({{"abcdefghz", "A", 1}, {"abcdefghb", "A", 2}}, 31),
              (entries{"abcdefghb|A|2,", "abcdefghz|A|1,"}));
}

// The sort key is made eight characters at a time: each byte of a word,
// and the bytes next to the capitals and to "(" and ")", must come out as
// one at a time would.
TEST(SymbolTable, SortKeys)
{
    struct sort_case {
        int sym_len;
        std::string token, key; // without their blanks
    };
    const sort_case cases[] = {
        {8, "AZaz@[`{", "azaz@[`{"},
        {8, "ABCDEFGH()", "abcdefgh"},
        {8, "Ab_$09()", "ab_$09"},
        {14, "\xc1\xda\xe1\xfa\x81\x9a()", "\xc1\xda\xe1\xfa\x81\x9a"},
        {14, "Count()", "count"},
        {14, "'*+,-./:;<=>?", "'*+,-./:;<=>?"},
        {31, "MIXEDcase_NAME_of_31_CHARACTERS()", "mixedcase_name_of_31_characters"},
        {31, "X", "x"},
    };
    for (const sort_case& c : cases) {
        settings = run_settings();
        settings.sym_len = c.sym_len;
        derive_widths(settings);
        const std::size_t width = std::size_t(c.sym_len) + 2;
        std::string token = c.token, want = c.key;
        token.resize(width, ' ');
        want.resize(width, ' ');
        std::string key(width, '#');
        make_sort_key(token.c_str(), key.data());
        EXPECT_EQ(key, want) << c.token;
    }
    settings = run_settings();
}

TEST(SymbolTable, FileTagsSplitAndMerge)
{
    // Tags order the entries of one name; a tag seen again later (another
    // file with the same first eight characters) adds to its own entry.
    EXPECT_EQ(table({{"i", "B", 1}, {"i", "A", 2}, {"j", "A", 3}, {"i", "B", 7}, {"i", "C", 1}}),
              (entries{"i|A|2,", "i|B|1,7,", "i|C|1,", "j|A|3,"}));
    // The same, each entry in a file of its own: a key's files stay in the
    // order they were read.
    EXPECT_EQ(table({{"i", "B", 1, true},
                     {"i", "A", 2, true},
                     {"j", "A", 3, true},
                     {"i", "B", 7, true},
                     {"i", "C", 1, true},
                     {"i", "B", 4, true},
                     {"j", "A", 1, true}}),
              (entries{"i|A|2,", "i|B|1,7,4,", "i|C|1,", "j|A|3,1,"}));
}

// A place of the walk tells the file its entry came from: each file's
// names are entered on a line numbered after the file.
TEST(SymbolTable, PlacesTellTheirFiles)
{
    std::vector<entry_in> words;
    for (int f = 0; f < 40; ++f)
        for (int i = 0; i < 30; i += 1 + f % 3)
            words.push_back({"n" + std::to_string(i), f % 2 ? "A" : "B", f + 1, i == 0});
    walked w;
    walk_words(w, words, 8);
    ASSERT_GT(w.walk.order.size(), 0u);
    for (std::size_t i = 0; i < w.walk.order.size(); ++i) {
        const sym_entry* e = w.walk.order[i].entry;
        EXPECT_EQ(file_of(w.walk, e), std::uint32_t(e->lines()[0] - 1)) << i;
    }
}

TEST(SymbolTable, LongReferenceLists)
{
    std::vector<entry_in> words;
    for (int i = 1; i <= 1000; ++i) words.push_back({"x", "A", i});
    entries got = table(words);
    ASSERT_EQ(got.size(), 1u);
    std::string want = "x|A|";
    for (int i = 1; i <= 1000; ++i) want += std::to_string(i) + ",";
    EXPECT_EQ(got[0], want);
}

// Names met again in the file once its index has grown many times, under
// two tags taken in turn: each keeps one entry a tag.
TEST(SymbolTable, NamesMetAgainAfterTheIndexGrows)
{
    std::vector<entry_in> words;
    const int n = 5000;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
            words.push_back({"n" + std::to_string(i), i % 3 ? "A" : "B", 2 * i + pass + 1});
    entries got = table(words);
    ASSERT_EQ(got.size(), std::size_t(n));
    for (const std::string& e : got) {
        const int i = std::stoi(e.substr(1));
        const std::string tag = i % 3 ? "A" : "B";
        EXPECT_EQ(e, "n" + std::to_string(i) + "|" + tag + "|" + std::to_string(2 * i + 1) + "," +
                         std::to_string(2 * i + 2) + ",");
    }
}

TEST(SymbolTable, SortedInputOfManyNames)
{
    std::vector<entry_in> words;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "v%07d", i);
        words.push_back({name, "T", i + 1});
    }
    entries got = table(words, 31);
    ASSERT_EQ(got.size(), std::size_t(n));
    EXPECT_EQ(got.front(), "v0000000|T|1,");
    EXPECT_EQ(got.back(), "v0199999|T|200000,");
}

// Enough names and entries for the walk to be put in order in parts, as
// many as there are processors: names that agree on more characters than
// one compare looks at, differing in case, each in two tags, one of them
// in two files apart.
TEST(SymbolTable, LargeTableInParts)
{
    const int n = 210000;
    auto name = [](int i) {
        char b[40];
        std::snprintf(b, sizeof b, "%s_prefix_of_names_%06d", i % 2 ? "Shared" : "shared",
                      i * 7919 % n);
        return std::string(b);
    };
    std::vector<entry_in> words;
    for (int i = 0; i < n; ++i) words.push_back({name(i), "B", i % 9000 + 1, i % 20000 == 0});
    for (int i = 0; i < n; ++i) words.push_back({name(i), "A", 5, i % 20000 == 0});
    for (int i = 0; i < n; i += 3) words.push_back({name(i), "B", 90000, i % 60000 == 0});
    std::vector<std::pair<std::string, int>> keyed;
    for (int i = 0; i < n; ++i) {
        std::string lower = name(i);
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        keyed.push_back({lower + " " + name(i), i});
    }
    std::sort(keyed.begin(), keyed.end());
    entries want;
    for (const auto& [key, i] : keyed) {
        want.push_back(name(i) + "|A|5,");
        want.push_back(name(i) + "|B|" + std::to_string(i % 9000 + 1) + "," +
                       (i % 3 == 0 ? "90000," : ""));
    }
    EXPECT_EQ(table(words, 31), want);
}

} // namespace
