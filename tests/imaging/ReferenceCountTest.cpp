#include <gtest/gtest.h>
#include <functional>
#include "imaging/BitmapSourceConvert.h"
#include "imaging/ConvolutionKernels.h"
#include "imaging/Equalize.h"
#include "imaging/GrayScale.h"
#include "imaging/Mirror.h"
#include "imaging/WIC.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// The references a COM object holds right now, read without changing them.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// Every image handed out must carry exactly the caller's one reference, and must let go of
// its source once released: a reference too many keeps a whole image in memory for good.
TEST(ReferenceCount, ResultsOwnOneReferenceAndReleaseTheirSource)
{
    Mirror mirror(false);
    GrayScale gray(false);
    Equalize equalize;
    Sharp sharp;
    const std::pair<const char*, std::function<IWICBitmapSource*(IWICBitmap*)>> cases[] = {
        {"bitmap copy", [](IWICBitmap* s) { return WIC::CreateBitmapCopy(s); }},
        {"format converter", [](IWICBitmap* s) {
             return static_cast<IWICBitmapSource*>(WIC::CreateFormatConverter(s, GUID_WICPixelFormat24bppBGR));
         }},
        {"transform", [&](IWICBitmap* s) { return BitmapSourceConvert::Transform(&mirror, false).Convert(s); }},
        {"colour filter", [&](IWICBitmap* s) { return BitmapSourceConvert::ColorFilter(&gray, false).Convert(s); }},
        {"pixel filter", [&](IWICBitmap* s) { return BitmapSourceConvert::PixelFilter(&equalize, false).Convert(s); }},
        {"convolution", [&](IWICBitmap* s) {
             return BitmapSourceConvert::ConvolutionFilter(&sharp, false, 1).Convert(s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        IWICBitmap* source = ToBitmap(NoiseImage(6, 5, 3, true));
        ASSERT_EQ(References(source), 1u);
        IWICBitmapSource* result = c.second(source);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(References(result), 1u);
        EXPECT_EQ(result->Release(), 0u);
        EXPECT_EQ(References(source), 1u);
        EXPECT_EQ(source->Release(), 0u);
    }
}

}  // namespace
