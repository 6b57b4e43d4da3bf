#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "capture/RepaintWait.h"

namespace {

const Size area(40, 20);  // three tiles across, two down, the last ones cut short

std::vector<DWORD> Filled(DWORD value)
{
    return std::vector<DWORD>(size_t(area.cx) * size_t(area.cy), value);
}

// The window's pixels: no two alike, so that only a tile left as it was matches them.
std::vector<DWORD> WindowPixels()
{
    std::vector<DWORD> pixels = Filled(0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = DWORD(0x10000 + i);
    }
    return pixels;
}

// What lay below, with the window's pixels left in the tile whose top-left pixel is (x, y).
std::vector<DWORD> BelowWithStaleTile(LONG x, LONG y)
{
    std::vector<DWORD> pixels = Filled(0x336699);
    const std::vector<DWORD> window = WindowPixels();
    for (LONG row = y; row < std::min(y + RepaintWatch::Tile, LONG(area.cy)); ++row) {
        for (LONG column = x; column < std::min(x + RepaintWatch::Tile, LONG(area.cx)); ++column) {
            const size_t i = size_t(row) * size_t(area.cx) + size_t(column);
            pixels[i] = window[i];
        }
    }
    return pixels;
}

TEST(RepaintWatchTest, SettlesOnlyOnTwoEqualGrabsWithNoTileOfTheWindowLeft)
{
    std::vector<DWORD> oneChanged = WindowPixels();
    oneChanged[5] = 0;  // the first tile changed, every other still the window's
    std::vector<DWORD> everyTileChanged = Filled(0x336699);
    std::vector<DWORD> almostBelow = everyTileChanged;
    almostBelow[area.cx * area.cy - 1] = 0x336698;
    struct Case {
        const char* what;
        std::vector<std::vector<DWORD>> grabs;
        bool settled;  // after the last grab
    } cases[] = {
        {"the window still shown, twice", {WindowPixels(), WindowPixels()}, false},
        {"one grab of what lay below", {Filled(0x336699)}, false},
        {"what lay below, twice", {Filled(0x336699), Filled(0x336699)}, true},
        {"one tile changed, twice", {oneChanged, oneChanged}, false},
        {"the cut-short corner tile left, twice", {BelowWithStaleTile(32, 16), BelowWithStaleTile(32, 16)}, false},
        {"a middle tile left, twice", {BelowWithStaleTile(16, 0), BelowWithStaleTile(16, 0)}, false},
        {"still changing", {almostBelow, everyTileChanged}, false},
        {"repainted late, then steady", {WindowPixels(), WindowPixels(), Filled(7), Filled(7)}, true},
    };
    for (const Case& c : cases) {
        RepaintWatch watch(WindowPixels(), area);
        bool settled = false;
        for (const auto& grab : c.grabs) {
            settled = watch.Settled(grab);
        }
        EXPECT_EQ(settled, c.settled) << c.what;
    }
}

// A fake screen on a fake clock: the window's pixels until repaintAt ms, then what lay below.
struct FakeScreen {
    DWORD clock = 0;
    DWORD repaintAt;
    bool readable = true;
    int grabs = 0;
    RepaintPoll Poll()
    {
        RepaintPoll poll;
        poll.grab = [this](std::vector<DWORD>& pixels) {
            ++grabs;
            pixels = clock >= repaintAt ? Filled(0x336699) : WindowPixels();
            clock += 2;  // a grab takes a while too
            return readable;
        };
        poll.now = [this] { return clock; };
        poll.sleep = [this](DWORD ms) { clock += ms; };
        return poll;
    }
};

TEST(RepaintPollTest, WaitsAtLeastTheMinimumAndAtMostTheMaximum)
{
    struct Case {
        const char* what;
        DWORD repaintAt;
        bool readable;
        DWORD atLeast;
        DWORD atMost;
    } cases[] = {
        {"repainted at once", 0, true, RepaintPoll::Minimum, RepaintPoll::Minimum + 2 * RepaintPoll::Interval},
        {"repainted after 150 ms", 150, true, 150, 150 + 3 * RepaintPoll::Interval},
        {"never repainted", 100000, true, RepaintPoll::Maximum, RepaintPoll::Maximum + RepaintPoll::Interval + 2},
        {"the screen unreadable", 0, false, RepaintPoll::Maximum, RepaintPoll::Maximum + RepaintPoll::Interval + 2},
    };
    for (const Case& c : cases) {
        FakeScreen screen;
        screen.repaintAt = c.repaintAt;
        screen.readable = c.readable;
        RepaintWatch watch(WindowPixels(), area);
        const DWORD waited = screen.Poll().Run(watch);
        EXPECT_GE(waited, c.atLeast) << c.what;
        EXPECT_LE(waited, c.atMost) << c.what;
        EXPECT_GE(screen.grabs, 2) << c.what;
    }
}

}  // namespace
