// Tests of print spooling: FCB names and the drive.
#include "spool/spool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Built from the whole range, so the padding blanks count in the comparison.
std::string name_of(std::string_view text)
{
    auto f = fcb_name(text);
    return std::string(f.begin(), f.end());
}

TEST(Spool, FcbNames)
{
    // Eight name characters, then three of extension, upper-cased and blank-padded. A "*" fills
    // the rest of its field with "?", and "a.b.ref" splits at the first dot, giving "BRE".
    const std::pair<const char*, const char*> cases[] = {
        {"FOO.ref", "FOO     REF"}, {"out.ref", "OUT     REF"}, {"LONGFILENAME.ref", "LONGFILEREF"},
        {"x*.r*", "X???????R??"},   {"noext", "NOEXT      "},   {"a.b.ref", "A       BRE"},
        {"", "           "},        {"*", "????????   "},       {"sub/x.ref", "SUB/X   REF"},
    };
    for (auto& [in, want] : cases) EXPECT_EQ(name_of(in), want) << in;
}

TEST(Spool, FcbDrive)
{
    // Each successful call refills the shared print_fcb, so its checks must come before the next
    // call.
    ASSERT_NE(make_fcb("foo.ref"), nullptr);
    EXPECT_EQ(print_fcb.drive, 3); // the default drive, C
    ASSERT_NE(make_fcb("a:out.ref"), nullptr);
    EXPECT_EQ(print_fcb.drive, 1);
    EXPECT_EQ(std::string(print_fcb.name.begin(), print_fcb.name.end()), "OUT     REF");
    ASSERT_NE(make_fcb("  b:out"), nullptr);
    EXPECT_EQ(print_fcb.drive, 2);
    EXPECT_EQ(std::string(print_fcb.name.begin(), print_fcb.name.end()), "OUT        ");
    EXPECT_EQ(make_fcb(""), nullptr);
    EXPECT_EQ(make_fcb("   "), nullptr);
    // A drive with no name after it is refused like blank text.
    EXPECT_EQ(make_fcb("b:"), nullptr);
    EXPECT_EQ(spool_submit("b:"), -1);
}

} // namespace
