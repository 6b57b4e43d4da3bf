#include <gtest/gtest.h>
#include <vector>
#include "framework/FrameBuffer.h"
#include "framework/WindowRenderer.h"

namespace {

using DComp2d::BlendFrame;
using DComp2d::FrameBlend;

struct Pixels {
    Pixels(LONG width, LONG height, DWORD fill) : width(width), height(height), data(size_t(width * height), fill) {}
    // Rows lie one after the other without padding, which is why Blend passes width * 4 bytes as
    // the stride.
    DWORD& at(LONG x, LONG y) { return data[size_t(y * width + x)]; }
    BYTE* bytes() { return reinterpret_cast<BYTE*>(data.data()); }
    LONG width;
    LONG height;
    std::vector<DWORD> data;
};

// Blends frame over destination, which shows the client area `area`.
void Blend(Pixels& frame, float scaleX, float scaleY, Pixels& destination, RECT area)
{
    FrameBlend blend = {frame.bytes(), Size(frame.width, frame.height), frame.width * 4, scaleX,
                        scaleY, destination.bytes(), destination.width * 4, area};
    BlendFrame(blend);
}

TEST(CompositionChoice, TriesOnceAndKeepsTheAnswer)
{
    // calls and answer are static so that the lambda can use them without a capture, which lets it
    // convert to a plain function pointer.
    static int calls;
    struct Case {
        HRESULT answer;
        bool available;
    } cases[] = {{E_NOTIMPL, false}, {S_OK, true}, {E_FAIL, false}};
    for (const Case& c : cases) {
        calls = 0;
        static HRESULT answer;
        // Assigned separately, because an initialiser on the static would run for the first case
        // alone.
        answer = c.answer;
        DComp2d::CompositionChoice choice([]() -> HRESULT {
            ++calls;
            return answer;
        });
        EXPECT_EQ(c.available, choice.Available());
        EXPECT_EQ(c.available, choice.Available());
        EXPECT_EQ(1, calls) << std::hex << c.answer;
    }
}

TEST(CompositionChoice, TheStyleOfRenderedWindowsFollowsTheProcessChoice)
{
    const bool available = DComp2d::CompositionAvailable();
    EXPECT_EQ(available, SUCCEEDED(DComp2d::TryComposition()));
    EXPECT_EQ(available ? DWORD(WS_EX_NOREDIRECTIONBITMAP) : 0u, DComp2d::RendererExStyle());
}

TEST(BlendFrame, PixelForPixelAtOneWithPremultipliedAlpha)
{
    Pixels frame(3, 2, 0);
    frame.at(0, 0) = 0xBFBFBFBF;  // white at 0.75
    frame.at(1, 0) = 0xFF0000FF;  // opaque blue
    frame.at(2, 0) = 0x00000000;  // transparent
    frame.at(0, 1) = 0x80004000;  // half-transparent dark green
    Pixels screen(4, 3, 0xFF204080);
    Blend(frame, 1.0f, 1.0f, screen, RECT{0, 0, 4, 3});
    // Red is 191 + 32 * 64 / 255 = 199 (C7), green 191 + 16 = 207 (CF) and blue 191 + 32 = 223
    // (DF).
    EXPECT_EQ(0xFFC7CFDFu, screen.at(0, 0));  // 191 + 64/255 of (32, 64, 128)
    EXPECT_EQ(0xFF0000FFu, screen.at(1, 0));
    EXPECT_EQ(0xFF204080u, screen.at(2, 0));
    // Alpha 128 leaves 127/255 of the screen: red 32 becomes 16, green is 64 + 32 = 96 and blue
    // 128 becomes 64. The frame's colour is added as it is, since it is already multiplied by
    // alpha.
    EXPECT_EQ(0xFF106040u, screen.at(0, 1));
    // Beyond the frame nothing is drawn.
    EXPECT_EQ(0xFF204080u, screen.at(3, 0));
    EXPECT_EQ(0xFF204080u, screen.at(0, 2));
}

// Every source alpha over every destination value, in rows of every width up to a few groups of
// four: each pixel is s + round(d * (255 - a) / 255) in each channel, whatever its place in the
// row.
TEST(BlendFrame, EveryAlphaOverEveryValueAtEveryPlaceInARow)
{
    auto div255 = [](UINT x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
    UINT seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    };
    for (LONG width = 1; width <= 13; ++width) {
        for (int round = 0; round < 64; ++round) {
            Pixels frame(width, 1, 0);
            Pixels screen(width, 1, 0);
            for (LONG x = 0; x < width; ++x) {
                // Premultiplied: no channel above the alpha.
                const UINT a = (round * 13 + UINT(x) * 71) & 0xFF;
                const UINT b = a == 0 ? 0 : next() % (a + 1);
                const UINT g = a == 0 ? 0 : next() % (a + 1);
                const UINT r = a == 0 ? 0 : next() % (a + 1);
                frame.at(x, 0) = a << 24 | r << 16 | g << 8 | b;
                screen.at(x, 0) = next() << 24 | next() << 16 | next() << 8 | next();
            }
            const Pixels below = screen;
            Blend(frame, 1.0f, 1.0f, screen, RECT{0, 0, width, 1});
            for (LONG x = 0; x < width; ++x) {
                const DWORD s = frame.at(x, 0);
                const DWORD d = below.data[size_t(x)];
                const UINT keep = 255 - (s >> 24);
                DWORD expected = 0;
                for (int c = 0; c < 4; ++c) {
                    expected |= DWORD(((s >> (8 * c)) & 0xFF) + div255(((d >> (8 * c)) & 0xFF) * keep)) << (8 * c);
                }
                ASSERT_EQ(expected, screen.at(x, 0)) << "width " << width << " at " << x;
            }
        }
    }
}

TEST(BlendFrame, PartOfTheAreaEqualsThatPartOfTheWhole)
{
    Pixels frame(40, 30, 0);
    for (LONG y = 0; y < 30; ++y) {
        for (LONG x = 0; x < 40; ++x) {
            // The largest channel values are 39 * 6 = 234, 29 * 8 = 232 and 68 * 3 = 204, so none
            // spills into its neighbour.
            frame.at(x, y) = 0xFF000000u | DWORD(x * 6) << 16 | DWORD(y * 8) << 8 | DWORD((x + y) * 3);
        }
    }
    for (float scale : {1.0f, 2.0f, 1.5f, 0.5f}) {
        Pixels whole(100, 80, 0xFFFFFFFF);
        Blend(frame, scale, scale, whole, RECT{0, 0, 100, 80});
        Pixels part(17, 13, 0xFFFFFFFF);
        // The area is 17 x 13, the size of part, and starts at (9, 5). Pixel (0, 0) of part must
        // therefore equal pixel (9, 5) of whole, also at scales where the offset falls between
        // frame pixels.
        Blend(frame, scale, scale, part, RECT{9, 5, 26, 18});
        for (LONG y = 0; y < 13; ++y) {
            for (LONG x = 0; x < 17; ++x) {
                ASSERT_EQ(whole.at(x + 9, y + 5), part.at(x, y)) << scale << " at " << x << "," << y;
            }
        }
    }
}

TEST(BlendFrame, ScaledLinearlyWithFlatRegionsAsBlocks)
{
    // Two flat halves: at 200 % each pixel away from the seam is a 2 x 2 block of its value.
    Pixels frame(8, 4, 0xFF0000FF);
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 4; x < 8; ++x) {
            frame.at(x, y) = 0xFFFF0000;
        }
    }
    Pixels screen(20, 10, 0xFF000000);
    Blend(frame, 2.0f, 2.0f, screen, RECT{0, 0, 20, 10});
    EXPECT_EQ(0xFF0000FFu, screen.at(0, 0));
    EXPECT_EQ(0xFF0000FFu, screen.at(5, 7));
    EXPECT_EQ(0xFFFF0000u, screen.at(10, 3));
    EXPECT_EQ(0xFFFF0000u, screen.at(15, 7));
    // At the seam the two colours are mixed, not one picked.
    const DWORD seam = screen.at(7, 3);
    EXPECT_GT(seam & 0xFF, 0x10u);
    EXPECT_GT((seam >> 16) & 0xFF, 0x10u);
    // The scaled frame ends at 16 x 8; the screen beyond it is left alone.
    EXPECT_EQ(0xFF000000u, screen.at(16, 0));
    EXPECT_EQ(0xFF000000u, screen.at(0, 8));
}

}  // namespace
