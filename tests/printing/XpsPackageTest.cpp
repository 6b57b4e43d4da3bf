/*
 * Builds an XPS package from a fixture image and print ticket and checks the page markup, the
 * container's entries and the thumbnail's pixels, then the refusal of bad arguments, number
 * formatting and page numbering. BuildWide returns the package together with the fitted image
 * size, from which the tests work out the expected markup and sample points. The package is read
 * back through its object model, as a ZIP container and through WIC, which relies on the OLE
 * initialisation in the test support code.
 */
#include <gtest/gtest.h>
#include <wincodec.h>
#include <algorithm>
#include <cstdlib>
#include <set>
#include "PrintingTestSupport.h"
#include "foundation/Exception.h"
#include "printing/XpsDocument.h"

namespace {

// A4 in units of 1/96 inch: 210 mm / 25.4 * 96 = 793.7008, and 297 mm gives 1122.5197.
const SizeF A4(793.70081f, 1122.5197f);

struct Built {
    Xps::Ref<Xps::Package> package;
    SizeF fitted;
};

// The print job's build for the 960 x 540 fixture at 96 dpi in pixel mode on A4.
Built BuildWide(const SizeF& page = A4)
{
    PageLayout layout(page);
    Built built;
    built.fitted = layout.Fit(SizeF(960, 540));
    IStream* ticket = FixtureStream("ticket-a4.xml");
    IStream* image = FixtureStream("wide-96dpi.png");
    built.package.reset(XpsDocument::BuildPackage(layout, ticket, image, Xps::RectF{0, 0, 960, 540}, built.fitted));
    ticket->Release();
    image->Release();
    return built;
}

Xps::Page& FirstPage(const Built& built)
{
    return *built.package->documents.at(0)->pageReferences.at(0)->page.get();
}

std::string Markup(const Built& built)
{
    return ToUtf8(FirstPage(built).Markup());
}

// Reads a little-endian number of up to four bytes, highest byte first, so the bytes 34 12 give
// 0x1234. The cast to BYTE keeps a char of 0x80 or more from being sign-extended into the higher
// bits.
DWORD Le(const std::string& b, size_t at, int bytes)
{
    DWORD value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<BYTE>(b[at + i]);
    }
    return value;
}

// The entry names of a ZIP container, from its central directory.
std::set<std::string> EntryNames(const std::string& zip)
{
    std::set<std::string> names;
    // The end record is 22 bytes when it has no trailing comment, so it is found by counting back
    // from the end. It holds the entry count at 10 and the directory's offset at 16.
    size_t end = zip.size() - 22;
    DWORD count = Le(zip, end + 10, 2);
    size_t at = Le(zip, end + 16, 4);
    for (DWORD i = 0; i < count; ++i) {
        size_t nameLength = Le(zip, at + 28, 2);
        names.insert(zip.substr(at + 46, nameLength));
        // A directory entry is 46 fixed bytes followed by name, extra field and comment; skipping
        // all three lands on the next entry.
        at += 46 + nameLength + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    }
    return names;
}

// Returns the code of the Exception thrown by the action, or 0 if it returns normally. A plain
// function pointer is enough because the lambdas passed in capture nothing.
DWORD CodeOf(void (*action)())
{
    try {
        action();
    } catch (const Exception& e) {
        return e.code;
    }
    return 0;
}

}

TEST(XpsPackage, PageCarriesSizeLanguageTransformGeometryAndBrush)
{
    Built built = BuildWide();
    Xps::Page& page = FirstPage(built);
    EXPECT_STREQ(L"/Documents/1/Pages/1.fpage", page.partName.c_str());

    wchar_t locale[256];
    ASSERT_NE(0, GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SNAME, locale, 256));
    std::string markup = Markup(built);
    EXPECT_NE(std::string::npos, markup.find("Width=\"793.7008\" Height=\"1122.5197\"")) << markup;
    EXPECT_NE(std::string::npos, markup.find("xml:lang=\"" + ToUtf8(locale) + "\"")) << markup;
    // The offset is a 20 mm margin: 20 / 25.4 * 96 = 75.5905. The scale stays 1 because the
    // geometry is already in fitted units.
    EXPECT_NE(std::string::npos, markup.find("RenderTransform=\"1,0,0,1,75.590546,75.590546\"")) << markup;
    std::string w = ToUtf8(Xps::FormatFloat(built.fitted.width));
    std::string h = ToUtf8(Xps::FormatFloat(built.fitted.height));
    EXPECT_EQ("642.5197", w);
    EXPECT_EQ("361.41736", h);
    EXPECT_NE(std::string::npos, markup.find("Viewbox=\"0,0,960,540\"")) << markup;
    EXPECT_NE(std::string::npos, markup.find("Viewport=\"0,0," + w + "," + h + "\"")) << markup;
    EXPECT_NE(std::string::npos, markup.find("ImageSource=\"/Documents/1/Resources/Images/ss.png\""));
    EXPECT_NE(std::string::npos, markup.find("TileMode=\"None\""));
    EXPECT_NE(std::string::npos,
              markup.find("<PathFigure StartPoint=\"0,0\" IsClosed=\"true\" IsFilled=\"true\">"
                          "<PolyLineSegment Points=\"" + w + ",0\" IsStroked=\"false\"/>"
                          "<PolyLineSegment Points=\"" + w + "," + h + "\" IsStroked=\"false\"/>"
                          "<PolyLineSegment Points=\"0," + h + "\" IsStroked=\"false\"/></PathFigure>"))
        << markup;
    // The search text ends in "=", so the IsStroked attributes above do not match it.
    EXPECT_EQ(std::string::npos, markup.find("Stroke=")) << "the path has no stroke brush";
}

TEST(XpsPackage, ContainerHoldsExactlyThePackageParts)
{
    Built built = BuildWide();
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    built.package->WriteToStream(stream);
    std::string zip = StreamBytes(stream);
    stream->Release();
    std::set<std::string> expected = {
        "[Content_Types].xml",
        "_rels/.rels",
        "FixedDocumentSequence.fdseq",
        "Documents/1/FixedDocument.fdoc",
        "Documents/1/Pages/1.fpage",
        "Documents/1/Pages/_rels/1.fpage.rels",
        "Documents/1/Metadata/Page1_PT.xml",
        "Documents/1/Resources/Images/ss.png",
        "Documents/1/Metadata/thumbnail.png",
    };
    EXPECT_EQ(expected, EntryNames(zip));

    // The end-to-end check reads this copy with independent tools.
    const char* out = getenv("QV_XPS_OUT");
    // EXPECT_EQ does not end the test, so the copy is written even when the entry names differ.
    if (out != nullptr) {
        HANDLE file = CreateFileA(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, zip.data(), static_cast<DWORD>(zip.size()), &written, nullptr);
        CloseHandle(file);
    }
}

TEST(XpsPackage, ThumbnailShowsTheImageInPlaceOnWhite)
{
    Built built = BuildWide();
    IStream* png = built.package->thumbnail->stream;
    EXPECT_STREQ(L"/Documents/1/Metadata/thumbnail.png", built.package->thumbnail->partName.c_str());
    IWICImagingFactory* factory = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(&factory)));
    LARGE_INTEGER zero = {};
    // The decoder reads from the stream's current position, so the stream is rewound first.
    png->Seek(zero, STREAM_SEEK_SET, nullptr);
    IWICBitmapDecoder* decoder = nullptr;
    ASSERT_EQ(S_OK, factory->CreateDecoderFromStream(png, nullptr, WICDecodeMetadataCacheOnDemand, &decoder));
    IWICBitmapFrameDecode* frame = nullptr;
    ASSERT_EQ(S_OK, decoder->GetFrame(0, &frame));
    IWICFormatConverter* converter = nullptr;
    factory->CreateFormatConverter(&converter);
    converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                          WICBitmapPaletteTypeMedianCut);
    UINT width = 0, height = 0;
    converter->GetSize(&width, &height);
    // The height is 256 and the width follows the page's shape: 793.7 * 256 / 1122.52 = 181.
    EXPECT_EQ(256u, height);
    EXPECT_EQ(181u, width);
    std::string pixels(width * height * 4, '\0');
    ASSERT_EQ(S_OK, converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()),
                                          reinterpret_cast<BYTE*>(&pixels[0])));
    auto at = [&](float x, float y) {
        // A page position in 1/96 inch to the thumbnail's pixel, as 0xRRGGBB.
        float scale = 256.0f / A4.height;
        // Both coordinates are cut to whole pixels before the row is multiplied out. Position (20,
        // 20) scales to 4.56, so it reads pixel (4, 4) at byte (4 * 181 + 4) * 4 = 2912, where
        // blue comes first.
        size_t i = (static_cast<size_t>(y * scale) * width + static_cast<size_t>(x * scale)) * 4;
        return (static_cast<BYTE>(pixels[i + 2]) << 16) | (static_cast<BYTE>(pixels[i + 1]) << 8) |
               static_cast<BYTE>(pixels[i]);
    };
    const float left = 75.59f, top = 75.59f;
    // The image covers about 75.6 to 718.1 across and 75.6 to 437.0 down. Samples 40 units inside
    // its corners must be red and blue, and those 20 units beyond its right and bottom edges must
    // be white. These distances are several thumbnail pixels, which keeps blended edge pixels out
    // of the comparison.
    EXPECT_EQ(0xFFFFFFu, at(20, 20));
    EXPECT_EQ(0xFF0000u, at(left + 40, top + 40));
    EXPECT_EQ(0x0000FFu, at(left + built.fitted.width - 40, top + built.fitted.height - 40));
    EXPECT_EQ(0xFFFFFFu, at(left + built.fitted.width + 20, top + 40));
    EXPECT_EQ(0xFFFFFFu, at(left + 40, top + built.fitted.height + 20));
    EXPECT_EQ(0xFFFFFFu, at(700, 1000));
    converter->Release();
    frame->Release();
    decoder->Release();
    factory->Release();
}

TEST(XpsPackage, NullStreamsAndUnopenedDocumentsAreRejected)
{
    EXPECT_EQ(87u, CodeOf([] { XpsDocument().NewPrintTicket(L"t.xml", nullptr); }));
    EXPECT_EQ(87u, CodeOf([] { XpsDocument().NewImage(L"i.png", nullptr); }));
    EXPECT_EQ(87u, CodeOf([] { XpsDocument().MakeThumbnail(nullptr, L"t.png"); }));
    EXPECT_EQ(87u, CodeOf([] { XpsDocument().MakePackage(nullptr); }));
    // Here the refusal comes from the missing Open call, not from the null ticket, which
    // PagesAreNumberedFromOne passes successfully; hence code 1 instead of 87.
    EXPECT_EQ(1u, CodeOf([] { XpsDocument().NewPage(A4, nullptr); }));
}

TEST(XpsPackage, NumbersAreWrittenShortAndWithoutExponent)
{
    // The values cover whole numbers, zero, a negative, eight significant digits, and sizes such
    // as 1e7 that general float formatting may write with an exponent.
    const struct {
        float value;
        const wchar_t* text;
    } cases[] = {{960, L"960"}, {0, L"0"}, {75.590546f, L"75.590546"}, {0.5f, L"0.5"},
                 {-1, L"-1"}, {1e7f, L"10000000"}, {0.001f, L"0.001"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(c.text, Xps::FormatFloat(c.value).c_str());
    }
}

TEST(XpsPackage, PagesAreNumberedFromOne)
{
    XpsDocument xps;
    // Open has to come before NewPage. The two pages are then numbered in call order and show up
    // as references in the document without a separate step to add them.
    xps.Open();
    Xps::Ref<Xps::Page> first(xps.NewPage(A4, nullptr));
    Xps::Ref<Xps::Page> second(xps.NewPage(A4, nullptr));
    EXPECT_TRUE(first->partName.endsWith(L"/1.fpage"));
    EXPECT_TRUE(second->partName.endsWith(L"/2.fpage"));
    Xps::Ref<Xps::Document> document(xps.GetDocument());
    ASSERT_EQ(2u, document->pageReferences.size());
    EXPECT_EQ(SizeF(-1, -1), document->pageReferences[0]->advisorySize);
}
