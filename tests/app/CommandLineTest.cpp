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

// With the program's options named: what follows an option that needs a value is that value,
// whatever it begins with, unless it is one of the options itself.
TEST(CommandLine, AValueOptionTakesTheNextArgumentUnlessItIsAKnownOption)
{
    wstringArray known = Args({L"t", L"z", L"s", L"p", L"c"});
    wstringArray valued = Args({L"z", L"s"});
    struct Case {
        std::initializer_list<const wchar_t*> args;
        const wchar_t* save;
        const wchar_t* zoom;
        bool print;
    } cases[] = {
        {{L"/s", L"/tmp/x.png"}, L"/tmp/x.png", L"", false},
        {{L"/s", L"/tmp/x.png", L"/p"}, L"/tmp/x.png", L"", true},
        {{L"-s", L"-shot.png", L"-p"}, L"-shot.png", L"", true},
        {{L"/z", L"-5", L"/s", L"/"}, L"/", L"-5", false},
        {{L"/s", L"/p"}, L"", L"", true},      // a forgotten value stays missing
        {{L"/s", L"-c", L"/p"}, L"", L"", true},
        {{L"/z", L"/s", L"a.png"}, L"a.png", L"", false},
        {{L"/p", L"/tmp"}, L"", L"", true},     // only after an option that needs a value
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        CommandLine line(Args(cases[i].args), known, valued);
        EXPECT_STREQ(line.GetValue(L"s").c_str(), cases[i].save) << "case " << i;
        EXPECT_STREQ(line.GetValue(L"z").c_str(), cases[i].zoom) << "case " << i;
        EXPECT_EQ(line.HasOption(L"p"), cases[i].print) << "case " << i;
    }
    // Only one argument is taken: the one after the value is an option again.
    CommandLine line(Args({L"/s", L"/a", L"/b"}), known, valued);
    EXPECT_STREQ(line.GetValue(L"s").c_str(), L"/a");
    EXPECT_TRUE(line.HasOption(L"b"));
    EXPECT_STREQ(line.FirstUnknownOption().c_str(), L"/b");
}

TEST(CommandLine, TheFirstUnknownOptionIsReportedAsTyped)
{
    wstringArray known = Args({L"t", L"s"});
    wstringArray valued = Args({L"s"});
    EXPECT_STREQ(CommandLine(Args({L"/t", L"-x", L"/y"}), known, valued).FirstUnknownOption().c_str(), L"-x");
    EXPECT_STREQ(CommandLine(Args({L"/S", L"a.png"}), known, valued).FirstUnknownOption().c_str(), L"/S");
    EXPECT_STREQ(CommandLine(Args({L"/t", L"/s", L"/x"}), known, valued).FirstUnknownOption().c_str(), L"");
    // Without names every option is accepted, as the plain parser always did.
    EXPECT_STREQ(CommandLine(Args({L"/x"})).FirstUnknownOption().c_str(), L"");
}
