/*
 * Checks how QCapture reads its command line and when Parse reports that there is something to do.
 * Each test builds an argument list with Args, calls Parse, and compares the returned bool or the
 * public fields; the first two tests run tables of cases and name a failing one by its index.
 */
#include <gtest/gtest.h>
#include "ArgumentList.h"
#include "app/QCapture.h"

TEST(QCaptureParse, ZoomValuesAreTrimmedReadAndClampedUnsigned)
{
    // Read as unsigned, -5 wraps to 4294967291 and clamps to 400; the leading blank is what lets
    // it through as a value. Text without a number ends at the lower bound, 50.
    struct Case {
        const wchar_t* value;
        unsigned int percent;
    } cases[] = {
        {L"150", 150},   {L" 150 ", 150}, {L"\t75\r\n", 75}, {L"1000", 400}, {L"400", 400},
        {L"50", 50},     {L"10", 50},     {L"abc", 50},      {L"", 50},      {L"   ", 50},
        {L" -5", 400},   {L"2147483648", 50},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        QCapture capture;
        ASSERT_TRUE(capture.Parse(Args({L"/z", cases[i].value, L"/c"})));
        EXPECT_EQ(capture.zoomPercent, cases[i].percent) << "case " << i;
    }
    // "-5" is an option of its own, so /z has no value: 0, clamped to 50.
    QCapture negative;
    ASSERT_TRUE(negative.Parse(Args({L"/z", L"-5", L"/c"})));
    EXPECT_EQ(negative.zoomPercent, 50u);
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
    // The second bare name must not replace a.png, and the /x and 1 at the end must not undo a
    // flag.
    ASSERT_TRUE(capture.Parse(Args({L"-t", L"/s", L"a.png", L"b.png", L"/p", L"-c", L"/x", L"1"})));
    EXPECT_TRUE(capture.topWindow);
    EXPECT_TRUE(capture.save);
    EXPECT_STREQ(capture.savePath.c_str(), L"a.png");
    EXPECT_TRUE(capture.print);
    EXPECT_TRUE(capture.copy);

    // Parsing the same object again lets a flag left over from the call above show.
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
