// Redaction: what it writes depends on nothing inside any redacted rectangle, changes nothing
// outside them, and still looks like a mosaic.
#include <gtest/gtest.h>
#include <set>
#include "imaging/Redaction.h"
#include "tests/imaging/ImageTestSupport.h"

using namespace imagetest;
using Redaction::Area;
using Redaction::Kind;

namespace {

Image Redacted(Image image, const std::vector<Area>& areas)
{
    Redaction::Apply(reinterpret_cast<BYTE*>(image.pixels.data()), image.width, image.height, image.width * 4, areas);
    return image;
}

// The image with its pixels inside rect replaced by other noise.
Image OtherInside(Image image, const RECT& rect, uint32_t seed)
{
    const Image other = NoiseImage(image.width, image.height, seed, true);
    for (LONG y = std::max(0L, rect.top); y < std::min<LONG>(rect.bottom, image.height); ++y) {
        for (LONG x = std::max(0L, rect.left); x < std::min<LONG>(rect.right, image.width); ++x) {
            image.at(x, y) = other.at(x, y);
        }
    }
    return image;
}

}  // namespace

TEST(RedactionTest, WhatItWritesDependsOnNothingItHidesAndOutsideNothingChanges)
{
    const Image image = NoiseImage(160, 100, 3, true);
    const RECT rect = {30, 20, 110, 70};
    const RECT other = {110, 40, 150, 90};  // touching the first on its right
    for (Kind kind : {Kind::Blackout, Kind::Mosaic}) {
        const std::vector<Area> areas = {{kind, rect}, {Kind::Mosaic, other}};
        const Image a = Redacted(image, areas);
        // Other pixels under either rectangle give the same bytes.
        EXPECT_EQ(a.pixels, Redacted(OtherInside(image, rect, 11), areas).pixels) << int(kind);
        EXPECT_EQ(a.pixels, Redacted(OtherInside(OtherInside(image, rect, 12), other, 13), areas).pixels);
        for (UINT y = 0; y < image.height; ++y) {
            for (UINT x = 0; x < image.width; ++x) {
                const POINT p = {LONG(x), LONG(y)};
                if (!PtInRect(&rect, p) && !PtInRect(&other, p)) {
                    ASSERT_EQ(image.at(x, y), a.at(x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST(RedactionTest, AMosaicLooksLikeBlocksOfTheSurroundingsAndIsTheSameEachTime)
{
    // Blue above, red below: the mosaic's blocks lean to the side they are near.
    Image image = MakeImage(120, 120, Bgra(255, 0, 0));
    for (UINT y = 60; y < 120; ++y) {
        for (UINT x = 0; x < 120; ++x) {
            image.at(x, y) = Bgra(0, 0, 255);
        }
    }
    const RECT rect = {20, 20, 100, 100};
    const Image a = Redacted(image, {{Kind::Mosaic, rect}});
    EXPECT_EQ(a.pixels, Redacted(image, {{Kind::Mosaic, rect}}).pixels);
    const UINT block = Redaction::BlockSize(rect);
    EXPECT_GE(block, 8u);
    EXPECT_LE(block, 16u);
    // Uniform inside a block, and not one colour overall.
    std::set<uint32_t> colours;
    for (UINT y = 20; y < 100; ++y) {
        for (UINT x = 20; x < 100; ++x) {
            colours.insert(a.at(x, y));
            EXPECT_EQ(a.at(20 + (x - 20) / block * block, 20 + (y - 20) / block * block), a.at(x, y));
        }
    }
    EXPECT_GT(colours.size(), 4u);
    const uint32_t nearTop = a.at(60, 22), nearBottom = a.at(60, 97);
    EXPECT_GT(nearTop & 0xFF, (nearTop >> 16) & 0xFF);        // bluer than red
    EXPECT_GT((nearBottom >> 16) & 0xFF, nearBottom & 0xFF);  // redder than blue
}

TEST(RedactionTest, AMosaicOverTheWholeImageIsNoiseOnlyAndABlackoutIsOpaqueBlack)
{
    const Image image = NoiseImage(40, 30, 5, true);
    const RECT all = {-5, -5, 50, 50};
    const Image a = Redacted(image, {{Kind::Mosaic, all}});
    EXPECT_EQ(a.pixels, Redacted(NoiseImage(40, 30, 6, true), {{Kind::Mosaic, all}}).pixels);
    EXPECT_GT(std::set<uint32_t>(a.pixels.begin(), a.pixels.end()).size(), 1u);

    const Image black = Redacted(image, {{Kind::Blackout, RECT{10, 10, 20, 15}}});
    EXPECT_EQ(0xFF000000u, black.at(10, 10));
    EXPECT_EQ(0xFF000000u, black.at(19, 14));
    EXPECT_EQ(image.at(20, 14), black.at(20, 14));
    // An empty or outside rectangle changes nothing.
    EXPECT_EQ(image.pixels, Redacted(image, {{Kind::Blackout, RECT{5, 5, 5, 9}}, {Kind::Mosaic, RECT{50, 50, 60, 60}}}).pixels);
}
