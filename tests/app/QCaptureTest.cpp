#include <gtest/gtest.h>
#include "ArgumentList.h"
#include <cwchar>
#include <string>
#include "app/QCapture.h"

// Beyond either end a number gives the nearest end: too large the upper, negative (with a sign
// or in brackets, too large or not) the lower; what is no number gives the lower end.
TEST(QCaptureParse, ZoomValuesAreTrimmedReadAndClampedToTheNearestEnd)
{
    struct Case {
        const wchar_t* value;
        unsigned int percent;
    } cases[] = {
        {L"150", 150},          {L" 150 ", 150},         {L"\t75\r\n", 75},    {L"+150", 150},
        {L"1000", 400},         {L"400", 400},           {L"50", 50},           {L"10", 50},
        {L"0", 50},             {L"abc", 50},            {L"", 50},             {L"   ", 50},
        {L"150%", 50},          {L"2147483647", 400},    {L"2147483648", 400},  {L"99999999999", 400},
        {L"-5", 50},            {L" -5", 50},            {L"-2147483649", 50},  {L"-99999999999", 50},
        {L"(150)", 50},         {L"(99999999999)", 50},  {L"150.6", 151},       {L" 99.4 ", 99},
        {L"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         L"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         L"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         L"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
         400},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        QCapture capture;
        ASSERT_TRUE(capture.Parse(Args({L"/z", cases[i].value, L"/c"}))) << "case " << i;
        EXPECT_EQ(capture.zoomPercent, cases[i].percent) << "case " << i << " '" << testing::PrintToString(cases[i].value) << "'";
    }
    // /z with no value before the next option: the lower end.
    QCapture missing;
    ASSERT_TRUE(missing.Parse(Args({L"/z", L"/c"})));
    EXPECT_EQ(missing.zoomPercent, 50u);
    // Without /z the zoom stays 100.
    QCapture plain;
    ASSERT_TRUE(plain.Parse(Args({L"/c"})));
    EXPECT_EQ(plain.zoomPercent, 100u);
}

TEST(QCaptureParse, SomethingToDoOnlyWithASavePathPrintOrCopy)
{
    struct Case {
        std::initializer_list<const wchar_t*> args;
        bool result;
    } cases[] = {
        {{L"/t"}, false},
        {{L"/t", L"/z", L"50"}, false},
        {{L"/s"}, false},
        {{L"/s", L"/p", L"/c"}, false},  // a save without a path ends the parse
        {{L"/S", L"x.png"}, false},
        {{L"x.png"}, false},
        {{L"/s", L"x.png"}, true},
        {{L"-p"}, true},
        {{L"-t", L"-z", L"50", L"-c"}, true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        QCapture capture;
        EXPECT_EQ(capture.Parse(Args(cases[i].args)), cases[i].result) << "case " << i;
    }
}

TEST(QCaptureParse, OptionsSetTheirFlagsAndAParseStartsAfresh)
{
    QCapture capture;
    ASSERT_TRUE(capture.Parse(Args({L"-t", L"/s", L"a.png", L"b.png", L"/p", L"-c"})));
    EXPECT_TRUE(capture.topWindow);
    EXPECT_TRUE(capture.save);
    EXPECT_STREQ(capture.savePath.c_str(), L"a.png");
    EXPECT_TRUE(capture.print);
    EXPECT_TRUE(capture.copy);

    ASSERT_TRUE(capture.Parse(Args({L"/p"})));
    EXPECT_FALSE(capture.topWindow);
    EXPECT_FALSE(capture.save);
    EXPECT_TRUE(capture.print);
    EXPECT_FALSE(capture.copy);
    EXPECT_EQ(capture.zoomPercent, 100u);

    // Print and copy are not read once a save without a path has ended the parse.
    EXPECT_FALSE(capture.Parse(Args({L"/c", L"/s"})));
    EXPECT_FALSE(capture.copy);
}

// A parse that finds nothing to do says why in one line: the unknown option as typed, the
// missing file name, or what options would do something. A good parse leaves no message.
TEST(QCaptureParse, AFailedParseSaysWhy)
{
    struct Case {
        std::initializer_list<const wchar_t*> args;
        const wchar_t* contains;
    } cases[] = {
        {{L"/t", L"-x", L"1", L"/c"}, L"-x"},
        {{L"/S", L"x.png"}, L"/S"},
        {{L"/tmp/x.png"}, L"/tmp/x.png"},
        {{L"/s"}, L"/s"},
        {{L"/s", L"/p"}, L"/s"},
        {{L"/t"}, L"/p"},
        {{L"x.png"}, L"/p"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        QCapture capture;
        EXPECT_FALSE(capture.Parse(Args(cases[i].args))) << "case " << i;
        EXPECT_NE(wcsstr(capture.message.c_str(), cases[i].contains), nullptr)
            << "case " << i << ": " << testing::PrintToString(std::wstring(capture.message.c_str()));
        EXPECT_EQ(wcschr(capture.message.c_str(), L'\n'), nullptr) << "case " << i;
    }
    QCapture capture;
    ASSERT_FALSE(capture.Parse(Args({L"/q"})));
    ASSERT_TRUE(capture.Parse(Args({L"/s", L"/tmp/x.png"})));
    EXPECT_STREQ(capture.savePath.c_str(), L"/tmp/x.png");
    EXPECT_STREQ(capture.message.c_str(), L"");
}
