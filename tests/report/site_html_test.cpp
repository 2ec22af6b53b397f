/*
 * Checks how text and attribute values are escaped for HTML and how a token is turned into an
 * entry id.
 */
#include "report/site_html.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(SiteHtml, EscapesTextAndAttributes)
{
    // The NUL case gives its length, since a plain literal would end after "a". Its expected text
    // is split because "b" is itself a hex digit.
    const std::pair<std::string, std::string> cases[] = {
        {"a < b && c", "a &lt; b &amp;&amp; c"},
        {"</script>", "&lt;/script>"},
        {"\"q\" 'a'", "\"q\" 'a'"},
        {std::string("a\0b", 3), "a\xE2\x90\x80"
                                 "b"},
        {"\tx\fy\r", "\tx\fy&#13;"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) {
        std::string out;
        html_text(out, in);
        EXPECT_EQ(out, want) << in;
    }
    std::string attr;
    html_attr(attr, "a\"<b>\"");
    EXPECT_EQ(attr, "a&quot;&lt;b>&quot;");
}

TEST(SiteHtml, EntryIdsAreDistinctAndPlain)
{
    // "()" becomes "-f" and "$" becomes "-d", so "$()" gives "e-", "-d", "-f".
    const std::pair<const char*, const char*> cases[] = {
        {"count", "e-count"}, {"Count", "e-Count"}, {"count()", "e-count-f"}, {"a$b", "e-a-db"},
        {"$", "e--d"},        {"$()", "e--d-f"},    {"a_b()", "e-a_b-f"},
    };
    for (const auto& [token, want] : cases) {
        std::string out;
        entry_id(out, token);
        EXPECT_EQ(out, want) << token;
    }
    EXPECT_EQ(token_shown("abc()     ", 10), "abc()");
}

} // namespace
