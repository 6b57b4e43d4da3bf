/*
 * Pins down the small value types: how message parameters unpack into points, how rectangles
 * measure and contain, and how integers turn into text. Points and rectangles are compared as
 * whole values, and originals are checked again after an operation on a copy.
 */
#include <gtest/gtest.h>
#include "framework/Geometry.h"
#include "framework/Integer.h"

TEST(Point, FromMessageSignExtendsBothHalves)
{
    // The low half is x and the high half is y, each a signed 16-bit number: 0xFFFF0010 gives x 16
    // and y -1.
    struct Case { DWORD lParam; LONG x; LONG y; };
    const Case cases[] = {
        {0xFFFF0010u, 16, -1},
        {0x0010FFFFu, -1, 16},
        {0x80007FFFu, 32767, -32768},
        {0x00000000u, 0, 0},
    };
    for (const Case& c : cases) {
        Point p = Point::FromMessage(static_cast<LPARAM>(static_cast<LONG>(c.lParam)));
        EXPECT_EQ(p.x, c.x) << std::hex << c.lParam;
        EXPECT_EQ(p.y, c.y) << std::hex << c.lParam;
    }
}

TEST(Point, FromMessageToScreenLeavesClientCoordinatesWithoutWindow)
{
    Point p = Point::FromMessageToScreen(nullptr, static_cast<LPARAM>(0xFFFE0005u));
    EXPECT_EQ(p, Point(5, -2));
}

TEST(Point, FromMessageToScreenAddsWindowOrigin)
{
    // A popup without border or caption has its client origin at its window corner, so the point
    // (16, -1) becomes (200 + 16, 150 - 1).
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 200, 150, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Point p = Point::FromMessageToScreen(window, static_cast<LPARAM>(0xFFFF0010u));
    EXPECT_EQ(p, Point(216, 149));
    DestroyWindow(window);
}

TEST(Point, OffsetGivesNewPoint)
{
    Point p(3, 4);
    EXPECT_EQ(p.Offset(-5, 10), Point(-2, 14));
    EXPECT_EQ(p, Point(3, 4));
}

TEST(Geometry, DefaultsAreZero)
{
    EXPECT_EQ(Point(), Point(0, 0));
    EXPECT_EQ(Size(), Size(0, 0));
    EXPECT_EQ(SizeF(), SizeF(0.0f, 0.0f));
    EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
}

TEST(Rect, SizeAndExclusiveContainment)
{
    Rect r(10, 20, 30, 60);
    EXPECT_EQ(r.GetSize(), Size(20, 40));
    EXPECT_TRUE(r.Contains(Point(10, 20)));
    // The right and bottom edges lie outside: 29 and 59 are the last coordinates inside a
    // rectangle ending at 30 and 60.
    EXPECT_TRUE(r.Contains(Point(29, 59)));
    EXPECT_FALSE(r.Contains(Point(30, 20)));
    EXPECT_FALSE(r.Contains(Point(10, 60)));
    EXPECT_FALSE(r.Contains(Point(9, 20)));
}

TEST(Rect, PassesAsPlatformStructure)
{
    Rect r(-5, -5, 5, 5);
    RECT grown = r;
    // Each side moves outwards, by 1 across and 2 down: -5 becomes -6 and -7, 5 becomes 6 and 7.
    InflateRect(&grown, 1, 2);
    EXPECT_EQ(Rect(grown), Rect(-6, -7, 6, 7));
    Rect copy = r;
    OffsetRect(&copy, 10, 0);
    EXPECT_EQ(copy, Rect(5, -5, 15, 5));
    EXPECT_EQ(r, Rect(-5, -5, 5, 5));
}

TEST(Integer, TextHasNoGrouping)
{
    EXPECT_STREQ(Integer().ToString().c_str(), L"0");
    EXPECT_STREQ(Integer(1234567).ToString().c_str(), L"1234567");
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int literal.
    EXPECT_STREQ(Integer(-2147483647 - 1).ToString().c_str(), L"-2147483648");
}
