/*
 * Checks how an argument list is split into options and values. An argument starting with "/" or
 * "-" opens an option, and the values after it belong to that option. GetValue returns the first
 * of them, or an empty string when there is none.
 */
#include <gtest/gtest.h>
#include "ArgumentList.h"
#include "app/CommandLine.h"

TEST(CommandLine, BothPrefixesNameTheSameOption)
{
    CommandLine slash(Args({L"/t"}));
    CommandLine dash(Args({L"-t"}));
    EXPECT_TRUE(slash.HasOption(L"t"));
    EXPECT_TRUE(dash.HasOption(L"t"));
    // The prefix is not part of the stored name.
    EXPECT_FALSE(slash.HasOption(L"-t"));
}

TEST(CommandLine, NamesAreWholeAndCaseSensitive)
{
    CommandLine line(Args({L"/S", L"x.png", L"/zoom", L"150", L"/z150"}));
    EXPECT_FALSE(line.HasOption(L"s"));
    EXPECT_TRUE(line.HasOption(L"S"));
    // "/zoom" and "/z150" do not count as "z": neither a longer name nor an attached value
    // matches.
    EXPECT_FALSE(line.HasOption(L"z"));
    EXPECT_TRUE(line.HasOption(L"zoom"));
    EXPECT_TRUE(line.HasOption(L"z150"));
    EXPECT_STREQ(line.GetValue(L"S").c_str(), L"x.png");
}

TEST(CommandLine, ValuesFollowTheirOptionAndTheFirstIsReturned)
{
    CommandLine line(Args({L"/s", L"a.png", L"b.png", L"/c", L"/z"}));
    EXPECT_STREQ(line.GetValue(L"s").c_str(), L"a.png");
    EXPECT_TRUE(line.HasOption(L"c"));
    // An option without a value and an absent option both give an empty string; only HasOption
    // tells them apart.
    EXPECT_STREQ(line.GetValue(L"c").c_str(), L"");
    EXPECT_STREQ(line.GetValue(L"z").c_str(), L"");
    EXPECT_STREQ(line.GetValue(L"absent").c_str(), L"");
}

TEST(CommandLine, ADashArgumentIsAlwaysAnOption)
{
    CommandLine line(Args({L"/z", L"-5"}));
    // A negative number therefore cannot be passed as a value.
    EXPECT_STREQ(line.GetValue(L"z").c_str(), L"");
    EXPECT_TRUE(line.HasOption(L"5"));
}

TEST(CommandLine, OnlyTheLastValueBeforeAnyOptionSurvives)
{
    CommandLine line(Args({L"one", L"two", L"/s", L"x.png"}));
    // Values ahead of the first option are filed under the empty name, where a later one replaces
    // the earlier.
    EXPECT_STREQ(line.GetValue(L"").c_str(), L"two");
    EXPECT_STREQ(line.GetValue(L"s").c_str(), L"x.png");
    // A lone prefix names the empty option, whose values never accumulate.
    CommandLine lone(Args({L"/", L"a", L"b"}));
    EXPECT_STREQ(lone.GetValue(L"").c_str(), L"b");
}

TEST(CommandLine, EmptyArgumentIsAValue)
{
    CommandLine line(Args({L"/s", L""}));
    EXPECT_TRUE(line.HasOption(L"s"));
    EXPECT_STREQ(line.GetValue(L"s").c_str(), L"");
}
