// Tests of the report writer's date and time text and number fields.
#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DateTime, Formats)
{
    // The fourth field is the weekday counted from Sunday as 0, so 4 gives Thursday and 2 Tuesday
    // below. A one-digit day is padded with a blank, hence the two spaces before 1.
    sys_clock jan{1989, 1, 1, 0, 0, 0, 0};
    date_str(jan);
    EXPECT_EQ(run_date, "Sunday,  1 Jan 1989");
    sys_clock dec{2026, 12, 31, 4, 23, 59, 7};
    date_str(dec);
    time_str(dec);
    EXPECT_EQ(run_date, "Thursday, 31 Dec 2026");
    EXPECT_EQ(run_time, "23:59:07");
    sys_clock mar{1989, 3, 7, 2, 9, 5, 0};
    date_str(mar);
    time_str(mar);
    EXPECT_EQ(run_date, "Tuesday,  7 Mar 1989");
    EXPECT_EQ(run_time, "09:05:00");
}

TEST(FormatNum, RightAlignsAndWidens)
{
    const std::pair<int, const char*> cases[] = {
        {3, "    3"}, {17, "   17"}, {99999, "99999"}, {100001, "100001"}, {0, "    0"}};
    for (auto& [v, want] : cases) {
        char buf[24];
        // The string is built from the returned length, so no terminator is relied on. The width
        // is a minimum: 100001 in width 5 takes six characters.
        EXPECT_EQ(std::string(buf, format_num(buf, v, 5)), want);
    }
    char buf[24];
    EXPECT_EQ(std::string(buf, format_num(buf, 32768, 4)), "32768");
    EXPECT_EQ(std::string(buf, format_num(buf, 7, 0)), "7");
}

} // namespace
