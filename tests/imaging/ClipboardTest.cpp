// Copy and paste through the clipboard: CF_DIB both ways with blocks written as other
// programs would write them, and the PNG a copy puts beside the DIB.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/ClipboardDib.h"
#include "imaging/WIC.h"
#include "imaging/WicCodec.h"
#include "ClipboardHolder.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Puts raw bytes on the clipboard in one format, as another program would.
void PutOnClipboard(UINT format, const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(nullptr, block);
    memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(nullptr, SetClipboardData(format, block));
    ASSERT_TRUE(CloseClipboard());
}

std::vector<BYTE> StreamBytes(IStream* stream)
{
    HGLOBAL memory = nullptr;
    EXPECT_EQ(S_OK, GetHGlobalFromStream(stream, &memory));
    STATSTG stat = {};
    EXPECT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    std::vector<BYTE> bytes(size_t(stat.cbSize.QuadPart));
    if (!bytes.empty()) {
        memcpy(bytes.data(), GlobalLock(memory), bytes.size());
        GlobalUnlock(memory);
    }
    return bytes;
}

DWORD PixelOffset(const std::vector<BYTE>& file)
{
    DWORD offset = 0;
    memcpy(&offset, file.data() + 10, 4);
    return offset;
}

std::vector<BYTE> InfoHeader(DWORD size, LONG width, LONG height, WORD bits, DWORD compression, DWORD clrUsed = 0)
{
    std::vector<BYTE> bytes(size);
    BITMAPINFOHEADER h = {};
    h.biSize = size;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

void Append(std::vector<BYTE>& bytes, const std::vector<BYTE>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void AppendDwords(std::vector<BYTE>& bytes, std::initializer_list<DWORD> values)
{
    for (DWORD v : values) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    }
}

// Decodes what is on the clipboard; fails the test when nothing comes back.
Image Paste()
{
    IWICBitmapSource* pasted = DecodeClipboardDib(nullptr);
    EXPECT_NE(nullptr, pasted);
    if (pasted == nullptr) {
        return Image();
    }
    Image image = FromSource(pasted);
    pasted->Release();
    return image;
}

void CopyImage(IWICBitmapSource* source)
{
    source->AddRef();
    WIC::BitmapSource wrapper(source);
    IStream* stream = wrapper.EncodeBmpToStream();
    PutDibOnClipboard(stream, nullptr);
    stream->Release();
}

}  // namespace

TEST(Clipboard, CopyThenPasteKeepsThePixelsOf24And32BitImages)
{
    // A 32-bit capture: opaque premultiplied BGRA.
    const Image capture = NoiseImage(7, 5, 3, true);
    IWICBitmap* bitmap = ToBitmap(capture);
    CopyImage(bitmap);
    bitmap->Release();
    Image back = Paste();
    ASSERT_EQ(7u, back.width);
    ASSERT_EQ(5u, back.height);
    EXPECT_EQ(capture.pixels, back.pixels);

    // A 24-bit image of odd width, so that its rows are padded.
    const UINT width = 5, height = 3, stride = 16;
    std::vector<BYTE> bgr(stride * height);
    for (size_t i = 0; i < bgr.size(); ++i) {
        bgr[i] = static_cast<BYTE>(i * 37 + 11);
    }
    IWICBitmap* bgrBitmap = WIC::CreateBitmapFromMemory(width, height, GUID_WICPixelFormat24bppBGR, bgr.data());
    const Image expected = FromSource(bgrBitmap);
    CopyImage(bgrBitmap);
    bgrBitmap->Release();
    back = Paste();
    ASSERT_EQ(width, back.width);
    ASSERT_EQ(height, back.height);
    EXPECT_EQ(expected.pixels, back.pixels);
}

TEST(Clipboard, OnlyTextOnTheClipboardGivesNull)
{
    const wchar_t text[] = L"テキスト";
    PutOnClipboard(CF_UNICODETEXT, text, sizeof text);
    EXPECT_EQ(nullptr, ReadClipboardDib(nullptr));
    EXPECT_EQ(nullptr, DecodeClipboardDib(nullptr));
}

// A DIB that the clipboard lists but its owner never renders, as when the program that
// offered it has gone: nothing to paste, not an image that fails to decode.
TEST(Clipboard, ADibListedButNotGivenGivesNull)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, owner);
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_DIB, nullptr);  // rendered on request, which the window ignores
    ASSERT_TRUE(CloseClipboard());
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(nullptr, ReadClipboardDib(nullptr));
    EXPECT_EQ(0u, CodeOf([] { EXPECT_EQ(nullptr, DecodeClipboardDib(nullptr)); }));
    DestroyWindow(owner);
}

TEST(Clipboard, PastedBlocksGetTheirPixelOffsetsAndDecode)
{
    // 8 bits, biClrUsed 0: 256 table entries before the pixels; pixel 0 uses entry 255.
    std::vector<BYTE> indexed = InfoHeader(40, 4, 1, 8, BI_RGB);
    std::vector<BYTE> table(1024);
    table[255 * 4 + 2] = 0xC0;  // entry 255: red 0xC0
    Append(indexed, table);
    Append(indexed, {255, 0, 0, 0});
    PutOnClipboard(CF_DIB, indexed.data(), indexed.size());
    IStream* stream = ReadClipboardDib(nullptr);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(1078u, PixelOffset(StreamBytes(stream)));
    stream->Release();
    Image image = Paste();
    ASSERT_EQ(4u, image.width);
    EXPECT_EQ(Bgra(0, 0, 0xC0), image.at(0, 0));
    EXPECT_EQ(Bgra(0, 0, 0), image.at(1, 0));

    // 32 bits with bit fields after a 40-byte header.
    std::vector<BYTE> fields = InfoHeader(40, 1, 1, 32, BI_BITFIELDS);
    AppendDwords(fields, {0xFF0000, 0xFF00, 0xFF, 0x00123456});
    PutOnClipboard(CF_DIB, fields.data(), fields.size());
    stream = ReadClipboardDib(nullptr);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(66u, PixelOffset(StreamBytes(stream)));
    stream->Release();
    image = Paste();
    ASSERT_EQ(1u, image.width);
    EXPECT_EQ(0x00123456u, image.at(0, 0) & 0xFFFFFF);

    // 24 bits, width 3: rows of 12 bytes; the second row (the top one) starts at byte 12.
    std::vector<BYTE> rgb = InfoHeader(40, 3, 2, 24, BI_RGB);
    std::vector<BYTE> rows(24);
    rows[12] = 0x10;           // top row, first pixel: blue 0x10
    rows[12 + 8] = 0x20;       // top row, last pixel: red 0x20
    rows[0 + 7] = 0x30;        // bottom row, last pixel: green 0x30
    Append(rgb, rows);
    PutOnClipboard(CF_DIB, rgb.data(), rgb.size());
    stream = ReadClipboardDib(nullptr);
    ASSERT_NE(nullptr, stream);
    std::vector<BYTE> file = StreamBytes(stream);
    stream->Release();
    EXPECT_EQ(54u, PixelOffset(file));
    EXPECT_EQ(14u + 40 + 24, file.size());
    image = Paste();
    ASSERT_EQ(3u, image.width);
    ASSERT_EQ(2u, image.height);
    EXPECT_EQ(Bgra(0x10, 0, 0), image.at(0, 0));
    EXPECT_EQ(Bgra(0, 0, 0x20), image.at(2, 0));
    EXPECT_EQ(Bgra(0, 0x30, 0), image.at(2, 1));
}

// Headers other programs write that a 40-byte rule would get wrong.
TEST(Clipboard, TopDownRowsAndVersion5HeadersDecodeCorrectly)
{
    std::vector<BYTE> topDown = InfoHeader(40, 3, -2, 24, BI_RGB);
    std::vector<BYTE> rows(24);
    rows[0] = 0x44;        // first row in the block is the top row
    rows[12 + 2] = 0x55;   // bottom row, first pixel: red
    Append(topDown, rows);
    PutOnClipboard(CF_DIB, topDown.data(), topDown.size());
    Image image = Paste();
    ASSERT_EQ(2u, image.height);
    EXPECT_EQ(Bgra(0x44, 0, 0), image.at(0, 0));
    EXPECT_EQ(Bgra(0, 0, 0x55), image.at(0, 1));

    // A version 5 header holds its masks itself: no 12 bytes follow it.
    std::vector<BYTE> v5 = InfoHeader(124, 2, 1, 32, BI_BITFIELDS);
    const DWORD masks[] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    memcpy(v5.data() + 40, masks, sizeof masks);
    const DWORD srgb = 0x73524742;  // 'sRGB'
    memcpy(v5.data() + 56, &srgb, 4);
    AppendDwords(v5, {0xFF102030, 0xFF405060});
    PutOnClipboard(CF_DIB, v5.data(), v5.size());
    IStream* stream = ReadClipboardDib(nullptr);
    ASSERT_NE(nullptr, stream);
    std::vector<BYTE> file = StreamBytes(stream);
    stream->Release();
    EXPECT_EQ(14u + 124, PixelOffset(file));
    EXPECT_EQ(14u + 124 + 8, file.size());
    image = Paste();
    ASSERT_EQ(2u, image.width);
    EXPECT_EQ(0x102030u, image.at(0, 0) & 0xFFFFFF);
    EXPECT_EQ(0x405060u, image.at(1, 0) & 0xFFFFFF);
}

TEST(Clipboard, MalformedBlockOnTheClipboardRaises87)
{
    // Claims 1000 × 1000 pixels in a block of 44 bytes.
    std::vector<BYTE> block = InfoHeader(40, 1000, 1000, 24, BI_RGB);
    block.resize(44);
    PutOnClipboard(CF_DIB, block.data(), block.size());
    EXPECT_EQ(87u, CodeOf([] { ReadClipboardDib(nullptr); }));
    EXPECT_EQ(87u, CodeOf([] { DecodeClipboardDib(nullptr); }));
    // The clipboard was closed again: another program can open it.
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

// A PNG block is measured by its chunks up to IEND, each with its CRC, and nothing past the
// block is read, however it is cut.
TEST(Clipboard, PngBlocksAreCheckedWholeAndMeasuredToTheirEnd)
{
    IWICBitmap* bitmap = ToBitmap(NoiseImage(9, 4, 3));
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    WIC::BitmapEncoder encoder;
    encoder.Initialize(stream, GUID_ContainerFormatPng);
    encoder.EncodeFrame(bitmap);
    encoder.Commit();
    const std::vector<BYTE> png = StreamBytes(stream);
    stream->Release();
    bitmap->Release();
    ASSERT_GT(png.size(), 8u + 25 + 12);

    std::vector<BYTE> longer = png;
    longer.resize(png.size() + 100, 0xAB);  // a block larger than the file in it
    EXPECT_EQ(png.size(), MeasurePngFile(longer.data(), longer.size()));
    const DWORD invalid = ERROR_INVALID_DATA;
    std::vector<BYTE> flipped = png;
    flipped[png.size() - 20] ^= 1;
    EXPECT_EQ(invalid, CodeOf([&] { MeasurePngFile(flipped.data(), flipped.size()); })) << "a flipped bit";
    std::vector<BYTE> noHeader = png;
    noHeader[12] = 'X';
    EXPECT_EQ(invalid, CodeOf([&] { MeasurePngFile(noHeader.data(), noHeader.size()); })) << "no IHDR first";

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const SIZE_T page = system.dwPageSize;
    ASSERT_LT(png.size(), page);
    BYTE* pages = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    for (size_t size = 0; size < png.size(); ++size) {
        BYTE* cut = pages + page - size;
        memcpy(cut, png.data(), size);
        EXPECT_EQ(invalid, CodeOf([&] { MeasurePngFile(cut, size); })) << size;
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(Clipboard, CopyOfAStreamWithoutADibIsRefused)
{
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ULONG written = 0;
    stream->Write("BM", 2, &written);
    EXPECT_EQ(87u, CodeOf([&] { PutDibOnClipboard(stream, nullptr); }));
    EXPECT_EQ(87u, CodeOf([] { PutDibOnClipboard(nullptr, nullptr); }));
    stream->Release();
}

TEST(Clipboard, ACopyPutsAPngOfTheSamePixelsBesideTheDib)
{
    const Image image = NoiseImage(9, 6, 4, true);
    const WIC::BitmapSource source(ToBitmap(image));
    IStream* bmp = source.EncodeBmpToStream();
    IStream* png = WIC::EncodeToMemory(GUID_ContainerFormatPng, source);
    ASSERT_EQ(0u, CodeOf([&] { PutImageOnClipboard(bmp, png, nullptr); }));
    const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
    ASSERT_NE(0u, pngFormat);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(pngFormat));
    std::vector<BYTE> onClipboard;
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(pngFormat);
    if (block != nullptr) {
        const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
        onClipboard.assign(bytes, bytes + GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    const std::vector<BYTE> file = StreamBytes(png);
    ASSERT_LE(file.size(), onClipboard.size());  // a global block may be rounded up
    onClipboard.resize(file.size());
    EXPECT_EQ(file, onClipboard);
    EXPECT_EQ(image.pixels, Paste().pixels);  // pasting still reads the DIB

    // A PNG stream without data: refused before the clipboard is touched.
    const wchar_t text[] = L"前のまま";
    PutOnClipboard(CF_UNICODETEXT, text, sizeof text);
    IStream* empty = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &empty));
    EXPECT_EQ(87u, CodeOf([&] { PutImageOnClipboard(bmp, empty, nullptr); }));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(pngFormat));
    empty->Release();
    png->Release();
    bmp->Release();
}

// Another program keeps the clipboard open: a short hold is waited out, a long one ends in
// CLIPBRD_E_CANT_OPEN without the clipboard's contents touched.
TEST(Clipboard, ABusyClipboardIsWaitedForBrieflyThenRefused)
{
    const Image first = NoiseImage(6, 4, 1, true);
    const Image second = NoiseImage(5, 3, 2, true);
    IWICBitmap* bitmap = ToBitmap(first);
    CopyImage(bitmap);
    bitmap->Release();
    {
        ClipboardHolder holder(300);
        ASSERT_TRUE(holder.held);
        bitmap = ToBitmap(second);
        EXPECT_EQ(0u, CodeOf([&] { CopyImage(bitmap); }));
        bitmap->Release();
    }
    EXPECT_EQ(second.pixels, Paste().pixels);
    {
        ClipboardHolder holder(300);
        ASSERT_TRUE(holder.held);
        EXPECT_EQ(second.pixels, Paste().pixels);
    }

    ClipboardHolder holder(10000);
    ASSERT_TRUE(holder.held);
    const DWORD start = GetTickCount();
    bitmap = ToBitmap(first);
    const DWORD copyCode = CodeOf([&] { CopyImage(bitmap); });
    bitmap->Release();
    const DWORD pasteCode = CodeOf([] { DecodeClipboardDib(nullptr)->Release(); });
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(DWORD(CLIPBRD_E_CANT_OPEN), copyCode);
    EXPECT_EQ(DWORD(CLIPBRD_E_CANT_OPEN), pasteCode);
    // Both gave up while the holder still had the clipboard.
    EXPECT_LT(elapsed, 9000u) << "copy " << copyCode << ", paste " << pasteCode;
    printf("busy clipboard: copy %lu, paste %lu, both in %lu ms\n", copyCode, pasteCode, elapsed);
    holder.Finish();
    EXPECT_EQ(second.pixels, Paste().pixels);
}

namespace {

// A bitmap of the format with the image's bytes: each pixel's first bytes, packed by the
// format's stride rule.
IWICBitmap* InFormat(const Image& image, const WICPixelFormatGUID& format, UINT bytesPerPixel)
{
    const UINT stride = (image.width * bytesPerPixel + 3) / 4 * 4;
    std::vector<BYTE> rows(size_t(stride) * image.height);
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            const uint32_t pixel = image.at(x, y);
            memcpy(rows.data() + size_t(y) * stride + size_t(x) * bytesPerPixel, &pixel, bytesPerPixel);
        }
    }
    return WIC::CreateBitmapFromMemory(image.width, image.height, format, rows.data());
}

std::vector<BYTE> BlockBytes(HGLOBAL block)
{
    std::vector<BYTE> bytes(GlobalSize(block));
    memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    return bytes;
}

}  // namespace

// The DIB made straight from the pixels holds the bytes the BMP encoder wrote after its file
// header: 24-bit rows for 32-bit images with alpha, whatever the alpha, and each format's own
// rows for 32bppBGR and 24bppBGR; rows bottom-up and padded with zeros. A source that is no
// bitmap (a clipper) and rows read in more than one band give the same.
TEST(Clipboard, TheDibOfThePixelsIsTheOneTheBmpEncoderWrote)
{
    // Premultiplied noise: no colour above its alpha.
    Image premultiplied = NoiseImage(7, 5, 11);
    for (uint32_t& p : premultiplied.pixels) {
        const uint32_t a = p >> 24;
        uint32_t out = a << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            out |= (((p >> shift) & 0xFF) * a / 255) << shift;
        }
        p = out;
    }
    const struct {
        const char* name;
        Image image;
        WICPixelFormatGUID format;
        UINT bytesPerPixel;
        bool clipped;
    } cases[] = {
        {"opaque 32bppPBGRA", NoiseImage(7, 5, 1, true), GUID_WICPixelFormat32bppPBGRA, 4, false},
        {"32bppPBGRA with alpha", premultiplied, GUID_WICPixelFormat32bppPBGRA, 4, false},
        {"32bppBGRA with alpha", NoiseImage(7, 5, 2), GUID_WICPixelFormat32bppBGRA, 4, false},
        {"32bppBGR", NoiseImage(7, 5, 3), GUID_WICPixelFormat32bppBGR, 4, false},
        {"24bppBGR", NoiseImage(7, 5, 4, true), GUID_WICPixelFormat24bppBGR, 3, false},
        {"24bppBGR, one pixel", NoiseImage(1, 1, 5, true), GUID_WICPixelFormat24bppBGR, 3, false},
        {"clipped 32bppPBGRA in many bands", NoiseImage(1501, 130, 6, true), GUID_WICPixelFormat32bppPBGRA, 4, true},
        {"24bppBGR in many bands", NoiseImage(2001, 90, 7, true), GUID_WICPixelFormat24bppBGR, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWICBitmap* bitmap = InFormat(c.image, c.format, c.bytesPerPixel);
        ASSERT_NE(nullptr, bitmap);
        IWICBitmapSource* source = bitmap;
        if (c.clipped) {
            source = WIC::CreateClipper(bitmap, WICRect{0, 0, INT(c.image.width), INT(c.image.height)});
            bitmap->Release();
        }
        source->AddRef();
        const WIC::BitmapSource held(source);
        IStream* bmp = held.EncodeBmpToStream();
        std::vector<BYTE> encoded = StreamBytes(bmp);
        bmp->Release();
        encoded.erase(encoded.begin(), encoded.begin() + 14);
        HGLOBAL block = nullptr;
        ASSERT_EQ(0u, CodeOf([&] { block = MakeClipboardDib(source); }));
        EXPECT_EQ(encoded, BlockBytes(block));
        GlobalFree(block);
        source->Release();
    }
}

// The clipboard's PNG is the file the PNG writer gives for the image converted to 24-bit BGR,
// byte for byte, whatever the 32-bit image's alpha, in a block that ends where the file does.
TEST(Clipboard, TheClipboardsPngIsTheFileOfTheImage)
{
    const struct {
        const char* name;
        Image image;
        WICPixelFormatGUID format;
        UINT bytesPerPixel;
    } cases[] = {
        {"32bppPBGRA", NoiseImage(301, 70, 21, true), GUID_WICPixelFormat32bppPBGRA, 4},
        {"32bppBGRA with alpha", NoiseImage(33, 9, 22), GUID_WICPixelFormat32bppBGRA, 4},
        {"24bppBGR", NoiseImage(35, 8, 23, true), GUID_WICPixelFormat24bppBGR, 3},
        {"few colours (a palette)", MakeImage(40, 20, Bgra(10, 200, 30)), GUID_WICPixelFormat32bppPBGRA, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IWICBitmap* bitmap = InFormat(c.image, c.format, c.bytesPerPixel);
        ASSERT_NE(nullptr, bitmap);
        bitmap->SetResolution(120.0, 72.0);
        bitmap->AddRef();
        const WIC::BitmapSource held(bitmap);
        IStream* file = WIC::EncodeToMemory(GUID_ContainerFormatPng, held);
        const std::vector<BYTE> expected = StreamBytes(file);
        file->Release();
        HGLOBAL block = nullptr;
        ASSERT_EQ(0u, CodeOf([&] { block = MakeClipboardPng(bitmap); }));
        const std::vector<BYTE> made = BlockBytes(block);
        EXPECT_EQ(expected.size(), made.size());
        EXPECT_TRUE(expected == made);
        GlobalFree(block);
        bitmap->Release();
    }
}
