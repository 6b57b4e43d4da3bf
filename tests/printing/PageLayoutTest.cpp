/*
 * Checks the arithmetic that sizes an image for a printed page, with plain numbers and no printer.
 * PageLayout takes a page size in 1/96 inch and derives the area inside its margins, ImageSize
 * turns an image into a wanted size according to a unit mode, and Fit shrinks that size to the
 * area. Some tests call Fit directly, while FitPixels runs ImageSize and Fit in turn. The expected
 * values follow from A4 and its margins, so changing the margins breaks several tests at once.
 */
#include <gtest/gtest.h>
#include "printing/PageLayout.h"

namespace {

// A4 in 1/96 inch: 210 x 297 mm.
const SizeF A4(793.70081f, 1122.5197f);
const SizeF Dpi96(96.0f, 96.0f);

// Pixel size and physical size are the same and the DPI is 96, so ImageSize should hand back w x h
// and the result shows the work of Fit alone.
SizeF FitPixels(const SizeF& page, float w, float h)
{
    PageLayout layout(page);
    return layout.Fit(PageLayout::ImageSize(PageLayout::Pixels, SizeF(w, h), Dpi96, SizeF(w, h)));
}

}

// The margin is 20 mm on each side: 20 / 25.4 * 96 = 75.59, and 210 - 40 = 170.
TEST(PageLayout, A4PortraitAreaIs170By257Millimetres)
{
    PageLayout layout(A4);
    EXPECT_FLOAT_EQ(75.590546f, layout.areaX);
    EXPECT_FLOAT_EQ(75.590546f, layout.areaY);
    EXPECT_NEAR(170.0, layout.areaWidth * 25.4 / 96, 1e-3);
    EXPECT_NEAR(257.0, layout.areaHeight * 25.4 / 96, 1e-3);
}

TEST(PageLayout, WideCaptureShrinksToTheAreaWidth)
{
    // The area is 642.52 wide, so the height becomes 540 * 642.52 / 960 = 361.4, well below the
    // limit of 971.34.
    SizeF fitted = FitPixels(A4, 960, 540);
    EXPECT_NEAR(642.5, fitted.width, 0.05);
    EXPECT_NEAR(361.4, fitted.height, 0.05);
}

// Fit only shrinks; an image smaller than the area is not enlarged to fill it.
TEST(PageLayout, SmallCaptureStaysUnscaled)
{
    SizeF fitted = FitPixels(A4, 100, 50);
    EXPECT_EQ(SizeF(100, 50), fitted);
}

TEST(PageLayout, LandscapePageWidensTheArea)
{
    // The caller swaps the page for landscape; the area follows.
    PageLayout layout(SizeF(A4.height, A4.width));
    EXPECT_NEAR(257.0, layout.areaWidth * 25.4 / 96, 1e-3);
    EXPECT_NEAR(170.0, layout.areaHeight * 25.4 / 96, 1e-3);
    // The same 960 x 540 that shrinks in portrait fits here, as the area is now 971.34 x 642.52.
    SizeF fitted = layout.Fit(SizeF(960, 540));
    EXPECT_FLOAT_EQ(960.0f, fitted.width);
    EXPECT_FLOAT_EQ(540.0f, fitted.height);
}

TEST(PageLayout, TallNarrowImageFitsByHeightOnly)
{
    PageLayout layout(A4);
    // The width of 400 is within the area, so only the height decides: 971.34 / 2000 leaves a
    // width of about 194.3.
    SizeF fitted = layout.Fit(SizeF(400, 2000));
    EXPECT_FLOAT_EQ(layout.areaHeight, fitted.height);
    EXPECT_NEAR(400.0 * layout.areaHeight / 2000, fitted.width, 1e-3);
}

TEST(PageLayout, BothAxesTooLargeShrinkInTurn)
{
    PageLayout layout(A4);
    // Width first (to 642.52 x 1606.3), then the height still exceeds the area.
    SizeF fitted = layout.Fit(SizeF(1000, 2500));
    // The second step scales 1606.3 down to 971.34 and takes the width with it, to about 388.5.
    // The proportions end up as if the height alone had decided.
    EXPECT_FLOAT_EQ(layout.areaHeight, fitted.height);
    EXPECT_NEAR(1000.0 * layout.areaHeight / 2500, fitted.width, 1e-2);
}

struct FitCase {
    const char* what;
    SizeF page;
    SizeF size;
    SizeF expected;
};

// Whole-screen captures are too large for the area on both axes; once shrunk to the area's
// width their height fits, so the height must not shrink them again.
TEST(PageLayout, ScreenCapturesTooLargeOnBothAxesFitTheWidth)
{
    const SizeF landscape(A4.height, A4.width);
    const FitCase cases[] = {
        {"1920 x 1080 portrait", A4, SizeF(1920, 1080), SizeF(642.5197f, 361.41733f)},
        {"3840 x 2160 portrait", A4, SizeF(3840, 2160), SizeF(642.5197f, 361.41733f)},
        {"1920 x 1080 landscape", landscape, SizeF(1920, 1080), SizeF(971.33858f, 546.37795f)},
        {"3840 x 2160 landscape", landscape, SizeF(3840, 2160), SizeF(971.33858f, 546.37795f)},
    };
    for (const FitCase& c : cases) {
        PageLayout layout(c.page);
        // Both sides must exceed the area at the start, or the case would not test the order of
        // the two steps. In portrait, 1080 is above 971.34, yet after the width step the height is
        // only 361.4.
        ASSERT_GT(c.size.width, layout.areaWidth) << c.what;
        ASSERT_GT(c.size.height, layout.areaHeight) << c.what;
        SizeF fitted = layout.Fit(c.size);
        EXPECT_NEAR(c.expected.width, fitted.width, 1e-3) << c.what;
        EXPECT_NEAR(c.expected.height, fitted.height, 1e-3) << c.what;
    }
}

struct ModeCase {
    int mode;
    SizeF dpi;
    SizeF expected;
};

TEST(PageLayout, UnitModesGiveTheSizeBeforeFitting)
{
    // The pixel modes scale by DPI over their nominal value: 200 * 144 / 96 = 300 and 200 * 144 /
    // 72 = 400. A zero DPI on one axis leaves both axes unscaled, and the modes passed as plain 1
    // and 7 give the pixel size whatever the DPI.
    const SizeF pixels(200, 100);
    const SizeF physical(100, 50);  // the image at 192 dpi
    const ModeCase cases[] = {
        {PageLayout::Millimetres, Dpi96, physical},
        {PageLayout::Pixels, SizeF(144, 144), pixels},
        {PageLayout::Pixels96Dpi, Dpi96, pixels},
        {PageLayout::Pixels96Dpi, SizeF(144, 144), SizeF(300, 150)},
        {PageLayout::Pixels72Dpi, SizeF(72, 72), pixels},
        {PageLayout::Pixels72Dpi, SizeF(144, 144), SizeF(400, 200)},
        {PageLayout::Pixels72Dpi, Dpi96, SizeF(200 * 96 / 72.0f, 100 * 96 / 72.0f)},
        {PageLayout::Pixels96Dpi, SizeF(0, 144), pixels},
        {1, SizeF(144, 144), pixels},
        {7, SizeF(144, 144), pixels},
    };
    for (const ModeCase& c : cases) {
        SizeF size = PageLayout::ImageSize(c.mode, pixels, c.dpi, physical);
        EXPECT_FLOAT_EQ(c.expected.width, size.width) << "mode " << c.mode << " dpi " << c.dpi.width;
        EXPECT_FLOAT_EQ(c.expected.height, size.height) << "mode " << c.mode << " dpi " << c.dpi.width;
    }
}
