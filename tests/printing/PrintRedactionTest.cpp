// The print job's package over a document with redactions: what goes to the printer holds
// nothing of the pixels a redaction hides.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PrintingTestSupport.h"
#include "capture/ImageStore.h"
#include "foundation/Allocator.h"
#include "foundation/Exception.h"
#include "imaging/WIC.h"
#include "printing/Print.h"
#include "printing/XpsImage.h"
#include "tests/foundation/TempDirectory.h"
#include "tests/imaging/ImageTestSupport.h"

using namespace imagetest;

namespace {

// The package's whole container and the pixels of its page image, as the GDI back end reads them.
struct Printed {
    std::string container;
    Image page;
};

Printed PrintedPackage(ImageStore& store, PrintDialog& dialog)
{
    Printed printed;
    Xps::Ref<Xps::Package> package(Print(&store, &dialog, L"Quorvane").MakePackage(3));
    IStream* stream = nullptr;
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    package->WriteToStream(stream);
    printed.container = StreamBytes(stream);
    stream->Release();
    const Xps::Page& page = *package->documents.at(0)->pageReferences.at(0)->page.get();
    const Xps::Resource& image = *page.canvases.at(0)->paths.at(0)->fill->image.get();
    XpsImage::Pixels pixels = XpsImage::Decode(image);
    printed.page = MakeImage(pixels.width, pixels.height);
    const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels.bits);
    for (size_t i = 0; i < printed.page.pixels.size(); ++i) {
        printed.page.pixels[i] = row[i] | 0xFF000000u;
    }
    processAllocator.free(pixels.bits);
    return printed;
}

Image Opaque(IWICBitmapSource* source)
{
    Image image = FromSource(source);
    source->Release();
    for (uint32_t& p : image.pixels) {
        p |= 0xFF000000u;
    }
    return image;
}

}  // namespace

// Two images that differ only inside a redaction print the same package, byte for byte, at
// every zoom of the document (print does not zoom), for the blackout and the mosaic; the page
// image is the document as shown, and without the redaction the packages differ.
TEST(PrintRedaction, ImagesThatDifferOnlyUnderARedactionPrintTheSameBytes)
{
    TempDirectory folder{L"printredaction"};
    const Image image = NoiseImage(150, 90, 21, true);
    Image changed = image;
    for (UINT y = 25; y < 60; ++y) {
        for (UINT x = 40; x < 100; ++x) {
            changed.at(x, y) = ~image.at(x, y) | 0xFF000000u;
        }
    }
    PrintDialog dialog;
    ImageStore stores[2];
    for (int which = 0; which < 2; ++which) {
        const wstring path = folder / (which == 0 ? L"image.png" : L"changed.png");
        WIC::BitmapSource source(ToBitmap(which == 0 ? image : changed));
        WIC::EncodeImage(GUID_ContainerFormatPng, source, path);
        stores[which].LoadFile(path);
        ASSERT_FALSE(stores[which].IsEmpty());
    }
    EXPECT_NE(PrintedPackage(stores[0], dialog).container, PrintedPackage(stores[1], dialog).container)
        << "the two images print alike even without a redaction";

    Shape box;
    box.kind = ShapeKind::Rectangle;
    box.points = {{10, 10}, {120, 80}};
    for (ShapeKind kind : {ShapeKind::Blackout, ShapeKind::Mosaic}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        Shape redaction;
        redaction.kind = kind;
        // Corners in part pixels and in reverse: the whole pixels they touch are hidden.
        redaction.points = {{99.5f, 59.2f}, {40.0f, 25.0f}};
        std::vector<std::string> containers[2];
        for (int which = 0; which < 2; ++which) {
            ImageStore& store = stores[which];
            store.shapes.Clear();
            store.shapes.Add(redaction);
            store.shapes.Add(box);
            for (INT32 zoom : {8, 0, 11, 14}) {  // 100, 50, 150 and 400 %
                SCOPED_TRACE(testing::Message() << "zoom index " << zoom);
                store.zoomIndex = zoom;
                Printed printed = PrintedPackage(store, dialog);
                containers[which].push_back(printed.container);
                const Image shown = Opaque(store.Compose(false, nullptr));
                ASSERT_EQ(shown.width, printed.page.width);
                ASSERT_EQ(shown.height, printed.page.height);
                EXPECT_TRUE(shown.pixels == printed.page.pixels) << "the page image is not the document as shown";
            }
        }
        for (size_t i = 0; i < containers[0].size(); ++i) {
            EXPECT_FALSE(containers[0][i].empty()) << i;
            EXPECT_TRUE(containers[0][i] == containers[1][i]) << "package " << i << " differs";
        }
    }
}
