// The document: capture with the pointer kept apart, composing, effects, trimming, clipboard,
// files, print encoding and resolution texts. Captures are of a real window on the screen
// under a pointer of the test's own.
#include <gtest/gtest.h>
#include <ole2.h>
#include <shlobj.h>
#include <wrl/client.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <set>
#include <vector>

#include "capture/ImageStore.h"
#include "foundation/Check.h"
#include "foundation/Crc32.h"
#include "framework/Monitor.h"
#include "imaging/ClipboardDib.h"
#include "imaging/ComAttach.h"
#include "imaging/FrameLimit.h"
#include "imaging/WIC.h"
#include "imaging/WicCodec.h"
#include "tests/foundation/TempDirectory.h"
#include "tests/imaging/ClipboardBytes.h"
#include "tests/imaging/ClipboardHolder.h"
#include "tests/imaging/ImageTestSupport.h"

using namespace imagetest;
using Microsoft::WRL::ComPtr;

// Failures show the text, not the object's bytes.
void PrintTo(const wstring& text, std::ostream* out)
{
    char bytes[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes - 1, nullptr, nullptr);
    *out << '"' << bytes << '"';
}

namespace {

// RGB(0x20, 0x60, 0xA0) as the screen shows it.
const uint32_t windowColour = 0xFF2060A0;
const COLORREF windowRgb = RGB(0x20, 0x60, 0xA0);
const uint32_t black = 0xFF000000;
const uint32_t white = 0xFFFFFFFF;

Image Pixels(IWICBitmapSource* source)
{
    EXPECT_NE(nullptr, source);
    if (source == nullptr) {
        return Image();
    }
    Image image = FromSource(source);
    source->Release();
    return image;
}

Image Composed(ImageStore& store, bool applyZoom = false, const Rect* crop = nullptr)
{
    return Pixels(store.Compose(applyZoom, crop));
}

Image Part(const Image& image, UINT x, UINT y, UINT width, UINT height)
{
    Image part = MakeImage(width, height);
    for (UINT j = 0; j < height; ++j) {
        for (UINT i = 0; i < width; ++i) {
            part.at(i, j) = image.at(x + i, y + j);
        }
    }
    return part;
}

// Writes the image with the encoder's own defaults (24-bit BGR) at the given resolution.
void WriteImage(const wstring& path, const Image& image, double dpiX, double dpiY,
                const GUID& container = GUID_ContainerFormatPng)
{
    WIC::BitmapSource source(ToBitmap(image, dpiX, dpiY));
    WIC::EncodeImage(container, source, path);
}

Image DecodeStream(IStream* stream)
{
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    WIC::BitmapDecoder decoder;
    decoder.InitializeFromStream(stream);
    return Pixels(decoder.GetFrame(0));
}

// Writes width × height pixels of the given format, rows of stride bytes, straight through
// the platform's encoder (with the palette for an indexed format), as other programs write
// such files.
void WriteNative(const wstring& path, const GUID& container, const GUID& format, UINT width, UINT height,
                 UINT stride, const std::vector<BYTE>& bytes, const std::vector<WICColor>& palette = {})
{
    IWICImagingFactory* factory = WIC::CreateImagingFactory();
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* options = nullptr;
    IWICPalette* colours = nullptr;
    ASSERT_EQ(S_OK, factory->CreateStream(&stream));
    ASSERT_EQ(S_OK, stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE));
    ASSERT_EQ(S_OK, factory->CreateEncoder(container, nullptr, &encoder));
    ASSERT_EQ(S_OK, encoder->Initialize(stream, WICBitmapEncoderNoCache));
    ASSERT_EQ(S_OK, encoder->CreateNewFrame(&frame, &options));
    ASSERT_EQ(S_OK, frame->Initialize(options));
    ASSERT_EQ(S_OK, frame->SetSize(width, height));
    WICPixelFormatGUID written = format;
    ASSERT_EQ(S_OK, frame->SetPixelFormat(&written));
    ASSERT_TRUE(IsEqualGUID(written, format));
    if (!palette.empty()) {
        ASSERT_EQ(S_OK, factory->CreatePalette(&colours));
        ASSERT_EQ(S_OK, colours->InitializeCustom(const_cast<WICColor*>(palette.data()), UINT(palette.size())));
        ASSERT_EQ(S_OK, frame->SetPalette(colours));
        colours->Release();
    }
    ASSERT_EQ(S_OK, frame->WritePixels(height, stride, UINT(bytes.size()), const_cast<BYTE*>(bytes.data())));
    ASSERT_EQ(S_OK, frame->Commit());
    ASSERT_EQ(S_OK, encoder->Commit());
    frame->Release();
    options->Release();
    encoder->Release();
    stream->Release();
    factory->Release();
}

// Rows of width samples of bits each (most significant first), padded to stride bytes; the
// sample at (x, y) is pick(x, y).
std::vector<BYTE> PackSamples(UINT width, UINT height, UINT bits, UINT stride, const std::function<UINT(UINT, UINT)>& pick)
{
    std::vector<BYTE> bytes(size_t(stride) * height, 0);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const UINT sample = pick(x, y);
            if (bits >= 8) {
                for (UINT b = 0; b < bits / 8; ++b) {
                    bytes[size_t(y) * stride + x * (bits / 8) + b] = BYTE(sample >> (8 * b));
                }
            } else {
                const UINT bit = x * bits;
                bytes[size_t(y) * stride + bit / 8] |= BYTE(sample << (8 - bits - bit % 8));
            }
        }
    }
    return bytes;
}

// A packed DIB of bits per pixel with the colour table, bottom-up, put on the clipboard as
// another program would.
void PutPackedDib(UINT width, UINT height, UINT bits, const std::vector<WICColor>& colours,
                  const std::function<UINT(UINT, UINT)>& pick)
{
    const UINT stride = (width * bits + 31) / 32 * 4;
    const std::vector<BYTE> rows = PackSamples(width, height, bits, stride, [&](UINT x, UINT y) {
        return pick(x, height - 1 - y);
    });
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = WORD(bits);
    header.biClrUsed = DWORD(colours.size());
    const SIZE_T bytes = sizeof header + colours.size() * 4 + rows.size();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(nullptr, block);
    BYTE* data = static_cast<BYTE*>(GlobalLock(block));
    memcpy(data, &header, sizeof header);
    for (size_t i = 0; i < colours.size(); ++i) {
        const DWORD quad = colours[i] & 0x00FFFFFF;  // RGBQUAD: blue, green, red, 0
        memcpy(data + sizeof header + 4 * i, &quad, 4);
    }
    memcpy(data + sizeof header + colours.size() * 4, rows.data(), rows.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const bool set = SetClipboardData(CF_DIB, block) != nullptr;
    CloseClipboard();
    if (!set) {
        GlobalFree(block);
    }
    ASSERT_TRUE(set);
}

WICPixelFormatGUID FormatOf(IWICBitmapSource* source)
{
    WICPixelFormatGUID format = GUID_WICPixelFormatDontCare;
    if (source != nullptr) {
        source->GetPixelFormat(&format);
    }
    return format;
}

// 1-bit planes of a 32 × 32 pointer, rows of 4 bytes, most significant bit first.
struct Planes {
    BYTE andPlane[128];
    BYTE xorPlane[128];
    void Set(int x, int y, bool andBit, bool xorBit)
    {
        const BYTE bit = BYTE(0x80 >> (x % 8));
        BYTE& a = andPlane[y * 4 + x / 8];
        BYTE& o = xorPlane[y * 4 + x / 8];
        a = andBit ? (a | bit) : (a & ~bit);
        o = xorBit ? (o | bit) : (o & ~bit);
    }
};

// The test pointer: a black, a white and an inverting 4 × 4 block, and in a colour pointer
// also a red one; everything else transparent. The hot spot is off the top-left corner.
const int hotX = 5, hotY = 9;
const uint32_t red = 0xFFC81E5A;
enum class CursorPixel { Transparent, Black, White, Invert, Red };

CursorPixel PointerPixel(int x, int y, bool colour = false)
{
    if (x < 0 || y < 0 || x >= 32 || y >= 32) {
        return CursorPixel::Transparent;
    }
    if (y < 4 && x < 4) {
        return CursorPixel::Black;
    }
    if (y < 4 && x >= 8 && x < 12) {
        return CursorPixel::White;
    }
    if (y >= 6 && y < 10 && x < 4) {
        return CursorPixel::Invert;
    }
    if (colour && y >= 12 && y < 16 && x >= 20 && x < 24) {
        return CursorPixel::Red;
    }
    return CursorPixel::Transparent;
}

// The same pointer from an AND mask and a 32-bit colour image, as colour pointers come.
HCURSOR ColourPointer()
{
    Planes planes;
    memset(planes.andPlane, 0xFF, sizeof planes.andPlane);
    memset(planes.xorPlane, 0x00, sizeof planes.xorPlane);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = -32;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (colour == nullptr) {
        return nullptr;
    }
    uint32_t* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint32_t& p = pixels[y * 32 + x];
            p = 0;
            switch (PointerPixel(x, y, true)) {
            case CursorPixel::Black: planes.Set(x, y, false, false); break;
            case CursorPixel::White: planes.Set(x, y, false, false); p = 0x00FFFFFF; break;
            case CursorPixel::Invert: p = 0x00FFFFFF; break;
            case CursorPixel::Red: planes.Set(x, y, false, false); p = red & 0x00FFFFFF; break;
            case CursorPixel::Transparent: break;
            }
        }
    }
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, planes.andPlane);
    ICONINFO icon = {FALSE, hotX, hotY, mask, colour};
    HCURSOR cursor = CreateIconIndirect(&icon);
    DeleteObject(mask);
    DeleteObject(colour);
    return cursor;
}

HCURSOR MonochromePointer()
{
    Planes planes;
    memset(planes.andPlane, 0xFF, sizeof planes.andPlane);
    memset(planes.xorPlane, 0x00, sizeof planes.xorPlane);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            switch (PointerPixel(x, y)) {
            case CursorPixel::Black: planes.Set(x, y, false, false); break;
            case CursorPixel::White: planes.Set(x, y, false, true); break;
            case CursorPixel::Invert: planes.Set(x, y, true, true); break;
            default: break;
            }
        }
    }
    return CreateCursor(GetModuleHandleW(nullptr), hotX, hotY, 32, 32, planes.andPlane, planes.xorPlane);
}

// What the screen colour under the pointer pixel becomes.
uint32_t Expected(CursorPixel pixel, uint32_t under)
{
    switch (pixel) {
    case CursorPixel::Black: return black;
    case CursorPixel::White: return white;
    case CursorPixel::Invert: return under ^ 0x00FFFFFF;
    case CursorPixel::Red: return red;
    case CursorPixel::Transparent: break;
    }
    return under;
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}


// Formats put on the clipboard within one open, as another program offers them.
struct Offer {
    UINT format;
    std::vector<BYTE> bytes;
};

void PutOffers(const std::vector<Offer>& offers)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const Offer& offer : offers) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, offer.bytes.size());
        ASSERT_NE(nullptr, block);
        memcpy(GlobalLock(block), offer.bytes.data(), offer.bytes.size());
        GlobalUnlock(block);
        if (SetClipboardData(offer.format, block) == nullptr) {
            GlobalFree(block);
            ADD_FAILURE() << "format " << offer.format << " not set";
        }
    }
    CloseClipboard();
}

UINT PngFormat()
{
    return RegisterClipboardFormatW(L"PNG");
}

// Straight-alpha pixels of every alpha from 0 to 255, as a 32bppBGRA bitmap.
IWICBitmap* TranslucentBitmap(UINT width, UINT height, uint32_t seed)
{
    Image image = NoiseImage(width, height, seed);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = (image.pixels[i] & 0x00FFFFFF) | (uint32_t(i * 37 % 256) << 24);
    }
    return WIC::CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA,
                                       reinterpret_cast<const BYTE*>(image.pixels.data()));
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

// The bitmap as a PNG file in its own pixel format (alpha kept).
std::vector<BYTE> PngFile(IWICBitmap* bitmap)
{
    IStream* stream = nullptr;
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    WIC::BitmapEncoder encoder;
    encoder.Initialize(stream, GUID_ContainerFormatPng);
    encoder.EncodeFrame(bitmap);
    encoder.Commit();
    std::vector<BYTE> bytes = StreamBytes(stream);
    stream->Release();
    return bytes;
}

// A packed DIB with a version 5 header: 32-bit rows, top-down, with an alpha mask.
std::vector<BYTE> DibV5(IWICBitmap* bitmap)
{
    UINT width = 0, height = 0;
    bitmap->GetSize(&width, &height);
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof header;
    header.bV5Width = LONG(width);
    header.bV5Height = -LONG(height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5SizeImage = width * height * 4;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    header.bV5CSType = LCS_sRGB;
    header.bV5Intent = LCS_GM_IMAGES;
    std::vector<BYTE> bytes(sizeof header + header.bV5SizeImage);
    memcpy(bytes.data(), &header, sizeof header);
    EXPECT_EQ(S_OK, bitmap->CopyPixels(nullptr, width * 4, header.bV5SizeImage, bytes.data() + sizeof header));
    return bytes;
}

// A file list as a file manager copies one (CF_HDROP): UTF-16 names, each ended by a zero.
std::vector<BYTE> FileList(const std::vector<std::wstring>& names)
{
    DROPFILES files = {};
    files.pFiles = sizeof files;
    files.fWide = TRUE;
    std::vector<BYTE> bytes(sizeof files);
    memcpy(bytes.data(), &files, sizeof files);
    for (const std::wstring& name : names) {
        const BYTE* p = reinterpret_cast<const BYTE*>(name.c_str());
        bytes.insert(bytes.end(), p, p + (name.size() + 1) * sizeof(wchar_t));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

class ImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, OleInitialize(nullptr)); }
    void TearDown() override { OleUninitialize(); }

    // A document holding the image, read back from a PNG file (24-bit BGR).
    void Load(ImageStore& store, const Image& image, double dpiX = 96.0, double dpiY = 96.0,
              const GUID& container = GUID_ContainerFormatPng)
    {
        const wstring path = folder / L"in.img";
        WriteImage(path, image, dpiX, dpiY, container);
        store.LoadFile(path);
        ASSERT_FALSE(store.IsEmpty());
    }

    TempDirectory folder{L"imagestore"};
};

// A solid window on the screen with the test pointer over it; the pointer sits at a known
// screen point while it lives. One window serves a whole suite: under Wine with no window
// manager each window takes seconds to destroy.
struct ScreenScene {
    HCURSOR pointer = nullptr;
    HBRUSH brush = nullptr;
    HWND window = nullptr;
    bool colourPointer = false;
};

class ScreenTest : public ImageStoreTest {
protected:
    static constexpr int left = 100, top = 100, width = 240, height = 180;
    // The pointer's screen position and the captured rectangle around it.
    static constexpr int pointerX = 160, pointerY = 170;
    static constexpr int captureX = 140, captureY = 150, captureWidth = 64, captureHeight = 56;
    static constexpr const wchar_t* className = L"QvImageStoreTest";

    static void SetUpTestSuite() { Open(false); }
    static void TearDownTestSuite() { Close(); }

    static void Open(bool colourPointer)
    {
        scene.colourPointer = colourPointer;
        scene.pointer = colourPointer ? ColourPointer() : MonochromePointer();
        scene.brush = CreateSolidBrush(windowRgb);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        wc.hCursor = scene.pointer;
        wc.hbrBackground = scene.brush;
        RegisterClassW(&wc);
        scene.window = CreateWindowExW(WS_EX_TOPMOST, className, L"", WS_POPUP, left, top, width, height,
                                       nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(scene.window, SW_SHOW);
        SetForegroundWindow(scene.window);
        UpdateWindow(scene.window);
    }

    static void Close()
    {
        if (scene.window != nullptr) {
            DestroyWindow(scene.window);
        }
        UnregisterClassW(className, GetModuleHandleW(nullptr));
        Pump();
        if (scene.brush != nullptr) {
            DeleteObject(scene.brush);
        }
        if (scene.pointer != nullptr) {
            DestroyCursor(scene.pointer);
        }
        scene = ScreenScene();
    }

    void SetUp() override
    {
        ImageStoreTest::SetUp();
        ASSERT_NE(nullptr, scene.pointer);
        ASSERT_NE(nullptr, scene.window);
        SetCursorPos(pointerX, pointerY);
        // Let the window reach the screen (up to 10 s on a busy machine) and the system see
        // the pointer over it.
        HDC screen = GetDC(nullptr);
        for (int i = 0; i < 400; ++i) {
            Pump();
            SetCursor(scene.pointer);
            Sleep(25);
            if (i >= 4 && GetPixel(screen, captureX, captureY) == windowRgb &&
                GetPixel(screen, captureX + captureWidth - 1, captureY + captureHeight - 1) == windowRgb) {
                break;
            }
        }
        ReleaseDC(nullptr, screen);
    }

    void CaptureAroundPointer(ImageStore& store)
    {
        SetCursor(scene.pointer);
        ASSERT_TRUE(store.Capture(captureX, captureY, captureWidth, captureHeight));
    }

    // The capture as it should look with the pointer drawn: its hot spot on the pointer's
    // position relative to the capture.
    Image WithPointer() const { return WithPointerIn(captureX, captureY, captureWidth, captureHeight); }
    // The same for a capture of another rectangle of the window.
    Image WithPointerIn(int x0, int y0, int w, int h) const
    {
        Image image = MakeImage(w, h, windowColour);
        const int originX = pointerX - x0 - hotX;
        const int originY = pointerY - y0 - hotY;
        for (UINT y = 0; y < image.height; ++y) {
            for (UINT x = 0; x < image.width; ++x) {
                image.at(x, y) = Expected(PointerPixel(int(x) - originX, int(y) - originY, scene.colourPointer),
                                          windowColour);
            }
        }
        return image;
    }

    Image Plain() const { return MakeImage(captureWidth, captureHeight, windowColour); }

    static ScreenScene scene;
};

ScreenScene ScreenTest::scene;

class ColourPointerTest : public ScreenTest {
protected:
    static void SetUpTestSuite() { Open(true); }
};

}  // namespace

TEST_F(ImageStoreTest, EmptyDocumentComposesNothingAndRefusesOutput)
{
    ImageStore store;
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_EQ(nullptr, store.Compose(true, nullptr));
    EXPECT_EQ(wstring(L""), store.GetResolutionText());
    EXPECT_TRUE(store.GetResolution() == PrimaryRawDpi());
    EXPECT_TRUE(store.GetImageSize() == Size(0, 0));
    XPS_RECT rect = {};
    const std::vector<std::function<void()>> outputs = {
        [&] { store.SaveFile(folder / L"out.png", GUID_ContainerFormatPng); },
        [&] { store.CopyToClipboard(nullptr, nullptr); },
        [&] { store.EncodeForPrint(GUID_ContainerFormatPng, &rect); },
        [&] { store.FlattenCursor(); },
        [&] { store.FlipHorizontal(); },
        [&] { store.EqualizeColors(); },
    };
    for (const auto& output : outputs) {
        EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), CodeOf(output));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder / L"out.png").c_str()));
}

TEST_F(ImageStoreTest, EmptyCaptureReturnsFalseAndEmptiesTheDocument)
{
    const int sizes[][2] = {{0, 10}, {10, 0}, {0, 0}, {-5, 10}};
    for (const auto& size : sizes) {
        ImageStore store;
        Load(store, NoiseImage(8, 8, 1, true));
        EXPECT_FALSE(store.Capture(0, 0, size[0], size[1])) << size[0] << " x " << size[1];
        EXPECT_TRUE(store.IsEmpty());
        EXPECT_EQ(nullptr, store.Compose(false, nullptr));
    }
}

TEST_F(ImageStoreTest, CaptureOutsideTheScreenFailsAndLeavesTheDocumentEmpty)
{
    ImageStore store;
    Load(store, NoiseImage(8, 8, 1, true));
    const int right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    EXPECT_FALSE(store.Capture(right - 10, 0, 20, 20));
    EXPECT_TRUE(store.IsEmpty());
}

TEST_F(ImageStoreTest, ZoomScalesByTheCurrentFactorTruncated)
{
    ImageStore store;
    const Image image = NoiseImage(101, 101, 2, true);
    Load(store, image);
    EXPECT_EQ(image.pixels, Composed(store, true).pixels);  // 1.0: the stored image as it is
    store.zoomIndex = 3;
    ASSERT_EQ(0.75, store.zoomFactors[store.zoomIndex]);
    const Image zoomed = Composed(store, true);
    EXPECT_EQ(75u, zoomed.width);
    EXPECT_EQ(75u, zoomed.height);
    const Image unzoomed = Composed(store, false);
    EXPECT_EQ(image.pixels, unzoomed.pixels);
    // The table is the document's own and may be rewritten.
    store.zoomFactors[store.zoomIndex] = 0.333;
    EXPECT_EQ(33u, Composed(store, true).width);
    store.zoomIndex = 15;
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), CodeOf([&] { store.Compose(true, nullptr); }));
}

TEST_F(ImageStoreTest, ZoomKeepsEverySideAtLeastOnePixel)
{
    struct Case {
        UINT width, height;
        int zoomIndex;
        UINT zoomedWidth, zoomedHeight;
    };
    const Case cases[] = {
        {1, 5, 0, 1, 2},  // 0.5
        {5, 1, 0, 2, 1},
        {1, 1, 0, 1, 1},
        {3, 1, 1, 1, 1},  // 0.6: 1.8 x 0.6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at entry " << c.zoomIndex);
        ImageStore store;
        Load(store, NoiseImage(c.width, c.height, 8, true));
        store.zoomIndex = c.zoomIndex;
        const wstring saved = folder / L"small.png";
        ASSERT_EQ(0u, CodeOf([&] { store.SaveFile(saved, GUID_ContainerFormatPng); }));
        const Image file = Pixels(WIC::DecodeFirstFrame(saved));
        EXPECT_EQ(c.zoomedWidth, file.width);
        EXPECT_EQ(c.zoomedHeight, file.height);
        ASSERT_EQ(0u, CodeOf([&] { store.CopyToClipboard(nullptr, nullptr); }));
        const Image copied = Pixels(DecodeClipboardDib(nullptr));
        EXPECT_EQ(c.zoomedWidth, copied.width);
        EXPECT_EQ(c.zoomedHeight, copied.height);
    }
}

TEST_F(ImageStoreTest, CropIsInImagePixelsBeforeTheZoom)
{
    ImageStore store;
    const Image image = NoiseImage(40, 30, 3, true);
    Load(store, image);
    const Rect crop(5, 4, 25, 14);
    EXPECT_EQ(Part(image, 5, 4, 20, 10).pixels, Composed(store, true, &crop).pixels);
    store.zoomIndex = 0;  // 0.5
    const Image zoomed = Composed(store, true, &crop);
    EXPECT_EQ(10u, zoomed.width);
    EXPECT_EQ(5u, zoomed.height);
}

TEST_F(ImageStoreTest, CropsThatDoNotLieInsideTheImageAreRefusedWith87)
{
    ImageStore store;
    const Image image = NoiseImage(40, 30, 3, true);
    Load(store, image);
    struct Case {
        Rect crop;
        bool valid;
    };
    const Case cases[] = {
        {Rect(0, 0, 40, 30), true},     // the whole image
        {Rect(39, 29, 40, 30), true},   // its last pixel
        {Rect(-1, 0, 10, 10), false},   // origin left of the image
        {Rect(0, -1, 10, 10), false},   // origin above it
        {Rect(10, 5, 7, 15), false},    // right < left
        {Rect(5, 10, 15, 7), false},    // bottom < top
        {Rect(5, 5, 5, 10), false},     // no width
        {Rect(5, 5, 10, 5), false},     // no height
        {Rect(30, 0, 41, 10), false},   // past the right edge
        {Rect(0, 20, 10, 31), false},   // past the bottom edge
        {Rect(35, 25, 45, 35), false},  // past both
        {Rect(40, 0, 41, 1), false},    // starts at the right edge
        {Rect(INT_MIN, 0, INT_MAX, 10), false},  // its width overflows 32 bits
        {Rect(1, 0, INT_MIN, 10), false},
        {Rect(0, INT_MIN, 10, INT_MAX), false},
        {Rect(INT_MAX, INT_MAX, INT_MIN, INT_MIN), false},
    };
    ClipboardRenderer clipboard;
    for (const Case& c : cases) {
        const Rect& crop = c.crop;
        SCOPED_TRACE(testing::Message() << crop.left << "," << crop.top << "," << crop.right << "," << crop.bottom);
        if (c.valid) {
            const Image cut = Composed(store, true, &crop);
            EXPECT_EQ(Part(image, crop.left, crop.top, crop.right - crop.left, crop.bottom - crop.top).pixels,
                      cut.pixels);
            EXPECT_EQ(0u, CodeOf([&] { store.CopyToClipboard(nullptr, &crop); }));
        } else {
            EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), CodeOf([&] { store.Compose(false, &crop)->Release(); }));
            EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), CodeOf([&] { store.CopyToClipboard(nullptr, &crop); }));
            // Refused at the copy, not when the image is first asked for.
            EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), CodeOf([&] { store.CopyToClipboard(&clipboard, &crop); }));
            EXPECT_FALSE(clipboard.Owes());
        }
    }
    EXPECT_EQ(image.pixels, Composed(store).pixels);  // the document is untouched
}

TEST_F(ImageStoreTest, SaveAndCopyAreZoomedPrintAndViewAreNot)
{
    ImageStore store;
    const Image image = NoiseImage(60, 40, 4, true);
    Load(store, image);
    store.zoomIndex = 12;  // 2.0
    const wstring saved = folder / L"saved.png";
    store.SaveFile(saved, GUID_ContainerFormatPng);
    const Image file = Pixels(WIC::DecodeFirstFrame(saved));
    EXPECT_EQ(120u, file.width);
    EXPECT_EQ(80u, file.height);

    store.CopyToClipboard(nullptr, nullptr);
    const Image copied = Pixels(DecodeClipboardDib(nullptr));
    EXPECT_EQ(120u, copied.width);
    EXPECT_EQ(80u, copied.height);

    XPS_RECT rect = {-1, -1, 0, 0};
    IStream* stream = store.EncodeForPrint(GUID_ContainerFormatPng, &rect);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(image.pixels, DecodeStream(stream).pixels);
    stream->Release();
    EXPECT_EQ(0.0f, rect.x);
    EXPECT_EQ(0.0f, rect.y);

    EXPECT_EQ(image.pixels, Composed(store, false).pixels);
    EXPECT_TRUE(store.GetImageSize() == Size(60, 40));
}

// The shapes over the image: in every output, drawn before any crop or zoom, burnt in by an
// effect, kept apart otherwise, and brought back whole by a snapshot.
TEST_F(ImageStoreTest, EveryOutputCarriesTheShapesAndOnlyAnEffectBurnsThemIn)
{
    ImageStore store;
    const Image image = NoiseImage(120, 80, 9, true);
    Load(store, image);
    Shape box;
    box.kind = ShapeKind::Rectangle;
    box.points = {{20, 20}, {100, 60}};
    store.shapes.Add(box);
    const Image shown = Composed(store);
    ASSERT_EQ(120u, shown.width);
    const uint32_t red = 0xFFFF0000;
    EXPECT_EQ(red, shown.at(20, 40));
    EXPECT_EQ(image.at(60, 40), shown.at(60, 40));
    EXPECT_EQ(image.at(5, 5), shown.at(5, 5));

    const wstring saved = folder / L"shapes.png";
    store.SaveFile(saved, GUID_ContainerFormatPng);
    EXPECT_EQ(shown.pixels, Pixels(WIC::DecodeFirstFrame(saved)).pixels);
    store.CopyToClipboard(nullptr, nullptr);
    EXPECT_EQ(shown.pixels, Pixels(DecodeClipboardDib(nullptr)).pixels);
    XPS_RECT rect = {};
    IStream* stream = store.EncodeForPrint(GUID_ContainerFormatPng, &rect);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(shown.pixels, DecodeStream(stream).pixels);
    stream->Release();
    // A part copied holds the piece of the outline that crosses it.
    const Rect part(10, 30, 30, 50);
    store.CopyToClipboard(nullptr, &part);
    EXPECT_EQ(Part(shown, 10, 30, 20, 20).pixels, Pixels(DecodeClipboardDib(nullptr)).pixels);
    // At 200 % the outline is scaled with the image, not drawn again at the new size.
    store.zoomIndex = 12;
    const Image zoomed = Composed(store, true);
    EXPECT_EQ(240u, zoomed.width);
    EXPECT_EQ(red, zoomed.at(41, 80));
    store.zoomIndex = 8;

    // A snapshot and its restore give the same document; the stored pixels were never drawn on.
    const DocumentState before = store.Snapshot();
    store.shapes.Clear();
    EXPECT_EQ(image.pixels, Composed(store).pixels);
    store.Restore(before);
    EXPECT_EQ(shown.pixels, Composed(store).pixels);

    // An effect burns them in first.
    store.FlipHorizontal();
    EXPECT_TRUE(store.shapes.IsEmpty());
    const Image flipped = Composed(store);
    EXPECT_EQ(red, flipped.at(119 - 20, 40));
    EXPECT_EQ(image.at(60, 40), flipped.at(119 - 60, 40));
}

namespace {

std::vector<BYTE> FileBytes(const wstring& path)
{
    std::vector<BYTE> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "no file";
        return bytes;
    }
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
}

}  // namespace

// The running program's copy lists its PNG and makes it only when asked for: made after edits
// of every kind (a shape added, an effect, another zoom, another image), it still holds what the
// copy composed, as the DIB set at once does.
TEST_F(ImageStoreTest, ACopysPngMadeLaterHoldsWhatTheCopyComposed)
{
    const Image image = NoiseImage(90, 60, 31, true);
    Shape box;
    box.kind = ShapeKind::Rectangle;
    box.points = {{10, 10}, {50, 40}};
    Shape mosaic;
    mosaic.kind = ShapeKind::Mosaic;
    mosaic.points = {{55, 5}, {85, 35}};
    const Rect part(20, 15, 70, 45);
    const struct {
        const char* name;
        INT32 zoomIndex;
        const Rect* crop;
        bool withShapes;
    } cases[] = {{"whole", 8, nullptr, false},
                 {"with shapes", 8, nullptr, true},
                 {"a part at 200 %", 12, &part, true},
                 {"at 50 %", 0, nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardRenderer renderer;
        ImageStore store;
        Load(store, image);
        store.zoomIndex = c.zoomIndex;
        if (c.withShapes) {
            store.shapes.Add(box);
            store.shapes.Add(mosaic);
        }
        const Image copied = Composed(store, true, c.crop);
        ASSERT_EQ(0u, CodeOf([&] { store.CopyToClipboard(&renderer, c.crop); }));
        ASSERT_TRUE(renderer.Owes());

        Shape more = box;
        more.points = {{0, 0}, {89, 59}};
        store.shapes.Add(more);
        store.FlipHorizontal();
        store.zoomIndex = 13;
        store.RotateRight();
        ImageStore other;
        Load(other, NoiseImage(90, 60, 32, true));
        store.Restore(other.Snapshot());
        ASSERT_NE(copied.pixels, Composed(store, true, c.crop).pixels);

        const std::vector<BYTE> png = ClipboardBytes(PngFormat());
        ASSERT_FALSE(png.empty());
        IStream* stream = nullptr;
        ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
        ULONG written = 0;
        stream->Write(png.data(), ULONG(png.size()), &written);
        EXPECT_EQ(copied.pixels, DecodeStream(stream).pixels);
        stream->Release();
        EXPECT_EQ(copied.pixels, Pixels(DecodeClipboardDib(nullptr)).pixels);
    }
}

// Two images that differ only inside a redaction give the same bytes in every output, at
// every zoom: nothing hidden reaches a scaler, an encoder or the clipboard.
TEST_F(ImageStoreTest, OutputsOfImagesThatDifferOnlyUnderARedactionAreTheSameBytes)
{
    const Image image = NoiseImage(150, 90, 21, true);
    Image changed = image;
    const Rect hidden(40, 25, 100, 60);
    for (LONG y = hidden.top; y < hidden.bottom; ++y) {
        for (LONG x = hidden.left; x < hidden.right; ++x) {
            changed.at(x, y) = ~image.at(x, y) | 0xFF000000;
        }
    }
    for (ShapeKind kind : {ShapeKind::Blackout, ShapeKind::Mosaic}) {
        Shape redaction;
        redaction.kind = kind;
        // Corners given in part pixels and in reverse: the whole pixels they touch are hidden.
        redaction.points = {{99.5f, 59.2f}, {40.0f, 25.0f}};
        Shape box;
        box.kind = ShapeKind::Rectangle;
        box.points = {{10, 10}, {120, 80}};
        std::vector<std::vector<BYTE>> outputs[2];
        for (int which = 0; which < 2; ++which) {
            ImageStore store;
            Load(store, which == 0 ? image : changed);
            store.shapes.Add(redaction);
            store.shapes.Add(box);
            for (INT32 zoom : {8, 0, 11, 14}) {  // 100, 50, 150 and 400 %
                store.zoomIndex = zoom;
                const wstring saved = folder / L"redacted.png";
                store.SaveFile(saved, GUID_ContainerFormatPng);
                outputs[which].push_back(FileBytes(saved));
                store.CopyToClipboard(nullptr, nullptr);
                outputs[which].push_back(ClipboardBytes(CF_DIB));
                outputs[which].push_back(ClipboardBytes(PngFormat()));
                const Rect part(30, 20, 70, 50);
                store.CopyToClipboard(nullptr, &part);
                outputs[which].push_back(ClipboardBytes(CF_DIB));
            }
            store.zoomIndex = 8;
            XPS_RECT rect = {};
            IStream* stream = store.EncodeForPrint(GUID_ContainerFormatPng, &rect);
            ASSERT_NE(nullptr, stream);
            outputs[which].push_back(StreamBytes(stream));
            stream->Release();
            if (which == 0) {
                // Outside the rectangle and off the box's outline, the image as it was.
                const Image shown = Composed(store);
                for (UINT y = 15; y < 75; ++y) {
                    for (UINT x = 15; x < 115; ++x) {
                        if (!hidden.Contains(Point(LONG(x), LONG(y)))) {
                            ASSERT_EQ(image.at(x, y), shown.at(x, y)) << x << "," << y;
                        }
                    }
                }
                std::set<uint32_t> colours;
                for (LONG y = hidden.top; y < hidden.bottom; ++y) {
                    for (LONG x = hidden.left; x < hidden.right; ++x) {
                        colours.insert(shown.at(x, y));
                    }
                }
                EXPECT_EQ(kind == ShapeKind::Blackout ? 1u : 2u, std::min<size_t>(colours.size(), 2u)) << int(kind);
            }
        }
        ASSERT_EQ(outputs[0].size(), outputs[1].size());
        for (size_t i = 0; i < outputs[0].size(); ++i) {
            EXPECT_FALSE(outputs[0][i].empty()) << i;
            EXPECT_TRUE(outputs[0][i] == outputs[1][i]) << "output " << i << " of kind " << int(kind);
        }
    }
}

TEST_F(ImageStoreTest, ACropKeepsExactlyItsPixelsAndMovesTheShapesWithIt)
{
    ImageStore store;
    const Image image = NoiseImage(100, 60, 8, true);
    Load(store, image);
    Shape line;
    line.kind = ShapeKind::Line;
    line.points = {{30, 20}, {60, 20}};
    store.shapes.Add(line);
    store.Crop(Rect(20, 10, 70, 50));
    EXPECT_TRUE(store.GetImageSize() == Size(50, 40));
    EXPECT_EQ(10.0f, store.shapes.At(0).points[0].x);
    EXPECT_EQ(10.0f, store.shapes.At(0).points[0].y);
    store.shapes.Clear();
    EXPECT_EQ(Part(image, 20, 10, 50, 40).pixels, Composed(store).pixels);
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), CodeOf([&] { store.Crop(Rect(0, 0, 51, 10)); }));
    EXPECT_TRUE(store.GetImageSize() == Size(50, 40));
}

TEST_F(ImageStoreTest, PrintSizeIsInNinetySixthsOfAnInchAtTheImagesResolution)
{
    ImageStore store;
    // TIFF keeps the resolution exactly; PNG rounds it to whole dots per metre.
    Load(store, MakeImage(960, 480, 0xFF808080), 192.0, 192.0, GUID_ContainerFormatTiff);
    store.zoomIndex = 14;
    XPS_RECT rect = {};
    IStream* stream = store.EncodeForPrint(GUID_ContainerFormatPng, &rect);
    ASSERT_NE(nullptr, stream);
    const Image printed = DecodeStream(stream);
    stream->Release();
    EXPECT_EQ(960u, printed.width);
    EXPECT_NEAR(480.0f, rect.width, 0.01f);
    EXPECT_NEAR(240.0f, rect.height, 0.01f);
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), CodeOf([&] { store.EncodeForPrint(GUID_ContainerFormatPng, nullptr); }));
}

TEST_F(ImageStoreTest, ResolutionTextRoundsEachAxisAndJoinsUnequalOnes)
{
    struct Case {
        double x, y;
        const wchar_t* text;
    };
    const Case cases[] = {
        {96.0, 96.0, L"96 dpi"},
        {96.0, 120.0, L"96 x 120 dpi"},
        {96.0, 96.3, L"96 x 96 dpi"},
        {300.0, 72.0, L"300 x 72 dpi"},
    };
    for (const Case& c : cases) {
        ImageStore store;
        Load(store, MakeImage(4, 4), c.x, c.y);
        EXPECT_EQ(wstring(c.text), store.GetResolutionText()) << c.x << " x " << c.y;
        const SizeF resolution = store.GetResolution();
        EXPECT_NEAR(c.x, resolution.width, 0.05);
        EXPECT_NEAR(c.y, resolution.height, 0.05);
    }
}

TEST_F(ImageStoreTest, TrimOfOneColourChangesNothing)
{
    ImageStore store;
    const Image image = MakeImage(12, 9, 0xFF336699);
    Load(store, image);
    store.Trim(false);
    store.Trim(true);
    EXPECT_EQ(image.pixels, Composed(store).pixels);
}

TEST_F(ImageStoreTest, TrimRemovesTheTopLeftBorderThenTheBottomRightOne)
{
    // Inside: noise of 10 × 6. Around it: 3 whole columns left and 2 whole rows top in colour
    // A; below and right of those, 4 columns right and 1 row bottom in colour B, which become
    // whole columns and rows only once the A border is gone.
    const uint32_t a = 0xFF10E020, b = 0xFFC01040;
    const Image inside = NoiseImage(10, 6, 5, true);
    Image image = MakeImage(17, 9, a);
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            if (x < 3 || y < 2) {
                continue;
            }
            if (x >= 13 || y >= 8) {
                image.at(x, y) = b;
            } else {
                image.at(x, y) = inside.at(x - 3, y - 2);
            }
        }
    }
    ImageStore store;
    Load(store, image);
    store.Trim(false);
    const Image first = Composed(store);
    EXPECT_EQ(14u, first.width);
    EXPECT_EQ(7u, first.height);
    store.Trim(true);
    EXPECT_EQ(inside.pixels, Composed(store).pixels);
}

TEST_F(ImageStoreTest, EffectsReplaceTheImage)
{
    ImageStore store;
    const Image image = NoiseImage(7, 5, 6, true);
    Load(store, image);
    store.RotateRight();
    const Image turned = Composed(store);
    ASSERT_EQ(5u, turned.width);
    EXPECT_EQ(image.at(0, 4), turned.at(0, 0));  // the bottom-left corner goes to the top
    store.RotateLeft();
    store.FlipHorizontal();
    store.FlipHorizontal();
    store.FlipVertical();
    store.FlipVertical();
    EXPECT_EQ(image.pixels, Composed(store).pixels);
    store.MakeGrayScale();
    const Image gray = Composed(store);
    for (uint32_t p : gray.pixels) {
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
    }
    // Colour filters and convolutions keep the resolution.
    Load(store, image, 150.0, 150.0);
    store.Sharpen();
    store.Soften();
    store.MakeGrayScale();
    store.EqualizeColors();
    EXPECT_EQ(wstring(L"150 dpi"), store.GetResolutionText());
}

TEST_F(ImageStoreTest, CopyThenPasteKeepsThePixelsOfA24BitImage)
{
    ImageStore store;
    const Image image = NoiseImage(13, 7, 7, true);  // odd width: padded rows
    // A BMP file: a PNG file of so few colours would be read back with a palette.
    Load(store, image, 96.0, 96.0, GUID_ContainerFormatBmp);
    ASSERT_EQ(24u, WIC::GetFormatBitsPerPixel([&] {
                  IWICBitmapSource* s = store.Compose(false, nullptr);
                  WICPixelFormatGUID f;
                  s->GetPixelFormat(&f);
                  s->Release();
                  return f;
              }()));
    store.CopyToClipboard(nullptr, nullptr);
    ImageStore pasted;
    pasted.PasteFromClipboard(nullptr);
    EXPECT_EQ(image.pixels, Composed(pasted).pixels);
}

// Images that do not come in the working format: indexed ones (whose pixels mean nothing
// without their palette), grey and black-and-white ones (which have none) and 48-bit ones.
// Each, opened or pasted, is saved, zoomed, copied, printed and put through an effect with the
// pixels its decoder shows.
TEST_F(ImageStoreTest, IndexedGreyAndWideImagesWorkEverywhere)
{
    const UINT w = 13, h = 6;  // odd width: padded rows at every depth
    const std::vector<WICColor> five = {0xFF102030, 0xFFE0C040, 0xFF20A0F0, 0xFFFFFFFF, 0xFF600000};
    const std::vector<WICColor> four(five.begin(), five.begin() + 4);
    const std::vector<WICColor> two = {0xFF000000, 0xFF40C0FF};
    const auto index = [](UINT n) { return [n](UINT x, UINT y) { return (x + 2 * y) % n; }; };
    const auto stride = [&](UINT bits) { return (w * bits + 31) / 32 * 4; };
    const wstring file = folder / L"source.img";
    const auto write = [&](const GUID& container, const GUID& format, UINT bits, const std::vector<WICColor>& palette,
                           const std::function<UINT(UINT, UINT)>& pick) {
        return [&, container, format, bits, palette, pick](ImageStore& store) {
            WriteNative(file, container, format, w, h, stride(bits), PackSamples(w, h, bits, stride(bits), pick), palette);
            store.LoadFile(file);
        };
    };
    const auto grey = [](UINT x, UINT y) { return (x * 19 + y * 41) % 256; };
    struct Case {
        const char* name;
        std::function<void(ImageStore&)> open;
        const GUID* format;  // as the decoder delivers it
        bool pasted;
    };
    const Case cases[] = {
        {"8-bit palette PNG", write(GUID_ContainerFormatPng, GUID_WICPixelFormat8bppIndexed, 8, five, index(5)),
         &GUID_WICPixelFormat8bppIndexed, false},
        {"2-bit palette PNG", write(GUID_ContainerFormatPng, GUID_WICPixelFormat2bppIndexed, 2, four, index(4)),
         &GUID_WICPixelFormat2bppIndexed, false},
        {"GIF", write(GUID_ContainerFormatGif, GUID_WICPixelFormat8bppIndexed, 8, five, index(5)),
         &GUID_WICPixelFormat8bppIndexed, false},
        {"1-bit BMP", write(GUID_ContainerFormatBmp, GUID_WICPixelFormat1bppIndexed, 1, two, index(2)),
         &GUID_WICPixelFormat1bppIndexed, false},
        {"4-bit BMP", write(GUID_ContainerFormatBmp, GUID_WICPixelFormat4bppIndexed, 4, five, index(5)),
         &GUID_WICPixelFormat4bppIndexed, false},
        {"grey PNG", write(GUID_ContainerFormatPng, GUID_WICPixelFormat8bppGray, 8, {}, grey),
         &GUID_WICPixelFormat8bppGray, false},
        {"16-bit grey PNG", write(GUID_ContainerFormatPng, GUID_WICPixelFormat16bppGray, 16, {},
                                  [](UINT x, UINT y) { return (x * 4099 + y * 12011) % 65536; }),
         &GUID_WICPixelFormat16bppGray, false},
        {"black-and-white PNG", write(GUID_ContainerFormatPng, GUID_WICPixelFormatBlackWhite, 1, {}, index(2)),
         &GUID_WICPixelFormatBlackWhite, false},
        {"grey JPEG", write(GUID_ContainerFormatJpeg, GUID_WICPixelFormat8bppGray, 8, {}, grey),
         &GUID_WICPixelFormat8bppGray, false},
        {"48-bit TIFF", [&](ImageStore& store) {
             std::vector<BYTE> bytes(size_t(w) * 6 * h);
             for (size_t i = 0; i < bytes.size(); ++i) {
                 bytes[i] = BYTE(i * 37 + 11);
             }
             WriteNative(file, GUID_ContainerFormatTiff, GUID_WICPixelFormat48bppRGB, w, h, w * 6, bytes);
             store.LoadFile(file);
         }, &GUID_WICPixelFormat48bppRGB, false},
        {"8-bit clipboard DIB", [&](ImageStore& store) {
             PutPackedDib(w, h, 8, five, index(5));
             store.PasteFromClipboard(nullptr);
         }, &GUID_WICPixelFormat8bppIndexed, true},
        {"1-bit clipboard DIB", [&](ImageStore& store) {
             PutPackedDib(w, h, 1, two, index(2));
             store.PasteFromClipboard(nullptr);
         }, &GUID_WICPixelFormat1bppIndexed, true},
    };
    // An image that cannot be read shows as an empty one.
    const auto read = [](const std::function<IWICBitmapSource*()>& make) {
        IWICBitmapSource* source = nullptr;
        if (CodeOf([&] { source = make(); }) != 0 || source == nullptr) {
            return Image();
        }
        return Pixels(source);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageStore store;
        ASSERT_EQ(0u, CodeOf([&] { c.open(store); }));
        ASSERT_FALSE(store.IsEmpty());
        // What the decoder itself shows, read apart from the document.
        IWICBitmapSource* decoded = c.pasted ? DecodeClipboardDib(nullptr) : WIC::DecodeFirstFrame(file);
        ASSERT_NE(nullptr, decoded);
        EXPECT_TRUE(IsEqualGUID(*c.format, FormatOf(decoded))) << "the case is not what it claims to be";
        const Image expected = Pixels(decoded);

        const wstring saved = folder / L"saved.png";
        EXPECT_EQ(0u, CodeOf([&] { store.SaveFile(saved, GUID_ContainerFormatPng); })) << "save";
        EXPECT_EQ(expected.pixels, read([&] { return WIC::DecodeFirstFrame(saved); }).pixels) << "save";

        store.zoomIndex = 12;  // 2.0
        EXPECT_EQ(0u, CodeOf([&] { store.SaveFile(saved, GUID_ContainerFormatBmp); })) << "zoomed save";
        const Image zoomed = read([&] { return WIC::DecodeFirstFrame(saved); });
        EXPECT_EQ(2 * w, zoomed.width);
        EXPECT_EQ(2 * h, zoomed.height);
        store.zoomIndex = 8;

        EXPECT_EQ(0u, CodeOf([&] { store.CopyToClipboard(nullptr, nullptr); })) << "copy";
        WICPixelFormatGUID copiedFormat = GUID_WICPixelFormatDontCare;
        const Image copied = read([&] {
            IWICBitmapSource* source = DecodeClipboardDib(nullptr);
            copiedFormat = FormatOf(source);
            return source;
        });
        EXPECT_EQ(expected.pixels, copied.pixels) << "copy";
        if (IsEqualGUID(*c.format, GUID_WICPixelFormat8bppIndexed) ||
            IsEqualGUID(*c.format, GUID_WICPixelFormat4bppIndexed) ||
            IsEqualGUID(*c.format, GUID_WICPixelFormat1bppIndexed)) {
            EXPECT_TRUE(IsEqualGUID(*c.format, copiedFormat)) << "an indexed copy keeps its palette";
        }

        XPS_RECT rect = {};
        const Image printed = read([&] {
            IStream* stream = store.EncodeForPrint(GUID_ContainerFormatPng, &rect);
            WIC::BitmapDecoder decoder;
            decoder.InitializeFromStream(stream);
            stream->Release();
            return decoder.GetFrame(0);
        });
        EXPECT_EQ(expected.pixels, printed.pixels) << "print";

        EXPECT_EQ(0u, CodeOf([&] {
            store.FlipHorizontal();
            store.FlipHorizontal();
        })) << "effect";
        EXPECT_EQ(expected.pixels, read([&] { return store.Compose(false, nullptr); }).pixels) << "effect";
    }
}

TEST_F(ImageStoreTest, ATruncatedFileFailsWhenOpened)
{
    const wstring whole = folder / L"whole.bmp";
    WriteImage(whole, NoiseImage(16, 16, 9, true), 96.0, 96.0, GUID_ContainerFormatBmp);
    HANDLE file = CreateFileW(whole.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER cut;
    cut.QuadPart = 14 + 40 + 16 * 3 * 10;  // ten of sixteen rows
    ASSERT_TRUE(SetFilePointerEx(file, cut, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    ImageStore store;
    const Image before = NoiseImage(4, 4, 5, true);
    Load(store, before);
    EXPECT_NE(0u, CodeOf([&] { store.LoadFile(whole); }));
    EXPECT_EQ(before.pixels, Composed(store).pixels);
}

// Paste takes the first of "PNG", a DIB (with a version 5 header or not) and a file list that
// the clipboard offers; "PNG" and the version 5 DIB keep their alpha, and a file list opens
// its first file.
TEST_F(ImageStoreTest, PasteTakesPngThenDibV5ThenDibThenACopiedFile)
{
    ComPtr<IWICBitmap> png, v5;
    AttachNew(png, TranslucentBitmap(7, 5, 1));
    AttachNew(v5, TranslucentBitmap(6, 4, 2));
    const Image pngImage = FromSource(png.Get());
    const Image v5Image = FromSource(v5.Get());
    const Image dibImage = NoiseImage(5, 3, 3, true);
    const Image fileImage = NoiseImage(4, 6, 4, true);
    const wstring file = folder / L"copied file.png";
    WriteImage(file, fileImage, 96.0, 96.0);
    // The CF_DIB that a copy of the document leaves.
    std::vector<BYTE> dib;
    {
        ImageStore store;
        Load(store, dibImage);
        store.CopyToClipboard(nullptr, nullptr);
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(CF_DIB);
        ASSERT_NE(nullptr, data);
        const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(data));
        dib.assign(bytes, bytes + GlobalSize(data));
        GlobalUnlock(data);
        CloseClipboard();
    }
    const Offer pngOffer{PngFormat(), PngFile(png.Get())};
    const Offer v5Offer{CF_DIBV5, DibV5(v5.Get())};
    const Offer dibOffer{CF_DIB, dib};
    const Offer fileOffer{CF_HDROP, FileList({file.c_str(), L"C:\\other.png"})};
    const struct {
        const char* what;
        std::vector<Offer> offers;
        const Image* expected;
        bool named;
    } cases[] = {
        {"PNG alone", {pngOffer}, &pngImage, false},
        {"PNG before the DIBs and a file", {fileOffer, dibOffer, v5Offer, pngOffer}, &pngImage, false},
        {"a version 5 DIB alone", {v5Offer}, &v5Image, false},
        // Of two DIBs, the one put first: the system lists the one it makes from the other
        // after it.
        {"a version 5 DIB before a DIB and a file", {fileOffer, v5Offer, dibOffer}, &v5Image, false},
        {"a DIB before a version 5 DIB", {dibOffer, v5Offer}, &dibImage, false},
        {"a DIB before a file", {fileOffer, dibOffer}, &dibImage, false},
        {"a copied file", {fileOffer}, &fileImage, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutOffers(c.offers);
        EXPECT_TRUE(ClipboardHasImage());
        ImageStore store;
        wstring named;
        ASSERT_EQ(0u, CodeOf([&] { named = store.PasteFromClipboard(nullptr); }));
        ASSERT_FALSE(store.IsEmpty());
        EXPECT_EQ(c.expected->width, store.GetImageSize().cx);
        EXPECT_EQ(c.expected->height, store.GetImageSize().cy);
        EXPECT_EQ(c.expected->pixels, Composed(store).pixels);
        EXPECT_EQ(c.named ? file : wstring(), named);
    }
    // Text alone is no image.
    PutOffers({{CF_UNICODETEXT, {'a', 0, 0, 0}}});
    EXPECT_FALSE(ClipboardHasImage());
}

// Files and data from outside go through the decoder the program gives the document, never
// around it: an opened file, a pasted "PNG" and a pasted file list. The decoder's failure (a
// worker that crashed) reaches the caller with its code and the image stays. A document whose
// decoder was never set decodes in this process.
TEST_F(ImageStoreTest, OutsideFilesAndDataDecodeThroughTheOutsideDecoder)
{
    class Recorder : public IImageDecoder {
    public:
        IWICBitmap* DecodeFile(const wstring& path) override
        {
            files.push_back(path);
            return Answer();
        }
        IWICBitmap* DecodeBytes(const BYTE* bytes, size_t size) override
        {
            this->bytes.emplace_back(bytes, bytes + size);
            return Answer();
        }
        IWICBitmap* Answer()
        {
            if (fail) {
                throw Exception(static_cast<DWORD>(QV_E_DECODER_CRASHED));
            }
            return ToBitmap(NoiseImage(3, 2, 9, true));
        }
        std::vector<wstring> files;
        std::vector<std::vector<BYTE>> bytes;
        bool fail = false;
    };
    const Image image = NoiseImage(6, 5, 4, true);
    const Image answer = NoiseImage(3, 2, 9, true);
    const wstring path = folder / L"outside.png";
    WriteImage(path, image, 96.0, 96.0);
    ImageStore store;
    store.LoadFile(path);
    EXPECT_EQ(image.pixels, Composed(store).pixels);

    Recorder recorder;
    store.SetOutsideDecoder(recorder);
    store.LoadFile(path);
    ASSERT_EQ(1u, recorder.files.size());
    EXPECT_EQ(path, recorder.files[0]);
    EXPECT_EQ(answer.pixels, Composed(store).pixels);

    ComPtr<IWICBitmap> png;
    AttachNew(png, TranslucentBitmap(7, 5, 1));
    const std::vector<BYTE> pngBytes = PngFile(png.Get());
    PutOffers({{PngFormat(), pngBytes}});
    store.PasteFromClipboard(nullptr);
    ASSERT_EQ(1u, recorder.bytes.size());
    EXPECT_TRUE(recorder.bytes[0] == pngBytes);

    PutOffers({{CF_HDROP, FileList({path.c_str()})}});
    EXPECT_EQ(path, store.PasteFromClipboard(nullptr));
    ASSERT_EQ(2u, recorder.files.size());
    EXPECT_EQ(path, recorder.files[1]);
    EXPECT_EQ(answer.pixels, Composed(store).pixels);

    // The recorder's image stays through both failures.
    recorder.fail = true;
    EXPECT_EQ(DWORD(QV_E_DECODER_CRASHED), CodeOf([&] { store.LoadFile(path); }));
    EXPECT_EQ(answer.pixels, Composed(store).pixels);
    PutOffers({{PngFormat(), pngBytes}});
    EXPECT_EQ(DWORD(QV_E_DECODER_CRASHED), CodeOf([&] { store.PasteFromClipboard(nullptr); }));
    EXPECT_EQ(answer.pixels, Composed(store).pixels);
    EXPECT_EQ(2u, recorder.bytes.size());
}

// Hostile "PNG" data and file lists get the care a hostile DIB gets: refused with a code of
// their own, the document kept.
TEST_F(ImageStoreTest, HostilePngAndFileListsOnTheClipboardAreRefusedAndTheDocumentKept)
{
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, TranslucentBitmap(7, 5, 5));
    const std::vector<BYTE> good = PngFile(bitmap.Get());
    const auto changed = [&](size_t at, BYTE value) {
        std::vector<BYTE> bytes = good;
        bytes[at] ^= value;
        return bytes;
    };
    // IHDR of 100000 x 100000 with its CRC mended.
    std::vector<BYTE> huge = good;
    const BYTE side[4] = {0x00, 0x01, 0x86, 0xA0};
    memcpy(huge.data() + 16, side, 4);
    memcpy(huge.data() + 20, side, 4);
    const DWORD crc = Crc32(0, huge.data() + 12, 17);
    const BYTE crcBytes[4] = {BYTE(crc >> 24), BYTE(crc >> 16), BYTE(crc >> 8), BYTE(crc)};
    memcpy(huge.data() + 29, crcBytes, 4);
    // The file list's names start past the block, or run to its end without a zero.
    std::vector<BYTE> namesPastEnd = FileList({L"C:\\a.png"});
    namesPastEnd[0] = 0xF0;
    std::vector<BYTE> unended = FileList({L"C:\\a.png"});
    unended.resize(unended.size() - 4);
    const wstring missing = folder / L"missing.png";
    const wstring junk = folder / L"junk.png";
    TempDirectory::writeFile(junk, "not an image", 12);

    const DWORD invalid = ERROR_INVALID_DATA;
    const struct {
        const char* what;
        Offer offer;
        DWORD code;  // 0: any failure
    } cases[] = {
        {"PNG cut before IEND", {PngFormat(), std::vector<BYTE>(good.begin(), good.end() - 12)}, invalid},
        {"PNG cut inside IHDR", {PngFormat(), std::vector<BYTE>(good.begin(), good.begin() + 20)}, invalid},
        {"PNG with a flipped bit", {PngFormat(), changed(good.size() / 2, 0x10)}, invalid},
        {"PNG whose chunk claims more than the block", {PngFormat(), changed(33, 0x7F)}, invalid},
        {"PNG claiming 100000 x 100000", {PngFormat(), huge}, DWORD(ERROR_NOT_ENOUGH_MEMORY)},
        {"a BMP file as PNG", {PngFormat(), {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, invalid},
        {"an empty PNG block", {PngFormat(), {0}}, invalid},
        {"a file list whose names lie past its end", {CF_HDROP, namesPastEnd}, invalid},
        {"a file list without an end", {CF_HDROP, unended}, invalid},
        {"a copied file that is gone", {CF_HDROP, FileList({missing.c_str()})}, DWORD(ERROR_FILE_NOT_FOUND)},
        {"a copied file that is no image", {CF_HDROP, FileList({junk.c_str()})}, 0},
    };
    ImageStore store;
    const Image before = NoiseImage(4, 4, 8, true);
    Load(store, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutOffers({c.offer});
        const DWORD code = CodeOf([&] { store.PasteFromClipboard(nullptr); });
        if (c.code != 0) {
            EXPECT_EQ(c.code, code);
        } else {
            EXPECT_NE(0u, code);
        }
        EXPECT_EQ(before.pixels, Composed(store).pixels);
    }
}

TEST_F(ImageStoreTest, PasteOfAnEmptyClipboardLeavesTheDocumentEmpty)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    ImageStore store;
    Load(store, MakeImage(4, 4));
    store.PasteFromClipboard(nullptr);
    EXPECT_TRUE(store.IsEmpty());
}

TEST_F(ImageStoreTest, LoadOfAMissingFileFailsAndKeepsTheDocument)
{
    ImageStore store;
    const Image before = NoiseImage(4, 4, 6, true);
    Load(store, before);
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), CodeOf([&] { store.LoadFile(folder / L"missing.png"); }));
    EXPECT_EQ(before.pixels, Composed(store).pixels);
}

// The opened file is read whole and closed: it can be saved over, opened exclusively, deleted
// and replaced while the document keeps showing the same image, and every save is that image.
TEST_F(ImageStoreTest, AnOpenedFileIsNotHeldOpen)
{
    const Image image = NoiseImage(9, 7, 8, true);
    const wstring path = folder / L"shown.png";
    WriteImage(path, image, 96.0, 96.0);
    ImageStore store;
    store.LoadFile(path);
    // Nobody holds it: an open shared with nobody succeeds.
    HANDLE exclusive = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, exclusive);
    CloseHandle(exclusive);
    const auto savedImage = [&](const wstring& file) {
        WIC::BitmapDecoder decoder;
        decoder.InitializeFromFile(file);
        return Pixels(decoder.GetFrame(0));
    };
    // Saved over itself twice (as Save As and then a quick save of the same name would).
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(0u, CodeOf([&] { store.SaveFile(path, GUID_ContainerFormatPng); })) << round;
        EXPECT_EQ(image.pixels, savedImage(path).pixels) << round;
    }
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    EXPECT_EQ(image.pixels, Composed(store).pixels);
    // Replaced from outside by another picture, and by junk.
    WriteImage(path, NoiseImage(3, 3, 9, true), 96.0, 96.0);
    EXPECT_EQ(image.pixels, Composed(store).pixels);
    TempDirectory::writeFile(path, "junk", 4);
    EXPECT_EQ(image.pixels, Composed(store).pixels);
    const wstring other = folder / L"other.bmp";
    ASSERT_EQ(0u, CodeOf([&] { store.SaveFile(other, GUID_ContainerFormatBmp); }));
    EXPECT_EQ(image.pixels, savedImage(other).pixels);
    ASSERT_EQ(0u, CodeOf([&] { store.SaveFile(path, GUID_ContainerFormatPng); }));
    EXPECT_EQ(image.pixels, savedImage(path).pixels);
}

// A frame over the limit is refused, from its header, with 8; the largest that fits opens.
TEST_F(ImageStoreTest, FramesOverTheSizeLimitAreRefusedAndTheDocumentKept)
{
    EXPECT_EQ(0u, CodeOf([] { CheckFrameSize(8192, 8192, 32); }));
    EXPECT_EQ(0u, CodeOf([] { CheckFrameSize(16384, 4096, 24); }));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), CodeOf([] { CheckFrameSize(8192, 8193, 32); }));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), CodeOf([] { CheckFrameSize(8192, 8192, 64); }));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), CodeOf([] { CheckFrameSize(0xFFFFFFFFu, 0xFFFFFFFFu, 128); }));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), CodeOf([] { CheckFrameSize(0, 5, 32); }));

    // A BMP header claiming 9000 x 9000 over a few bytes of pixels.
    std::vector<BYTE> file(14 + 40 + 64);
    BITMAPFILEHEADER* header = reinterpret_cast<BITMAPFILEHEADER*>(file.data());
    header->bfType = 0x4D42;
    header->bfSize = DWORD(file.size());
    header->bfOffBits = 14 + 40;
    BITMAPINFOHEADER info = {};
    info.biSize = 40;
    info.biWidth = 9000;
    info.biHeight = 9000;
    info.biPlanes = 1;
    info.biBitCount = 24;
    memcpy(file.data() + 14, &info, sizeof info);
    const wstring path = folder / L"claims.bmp";
    TempDirectory::writeFile(path, file.data(), DWORD(file.size()));
    ImageStore store;
    const Image before = NoiseImage(4, 4, 7, true);
    Load(store, before);
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), CodeOf([&] { store.LoadFile(path); }));
    EXPECT_EQ(before.pixels, Composed(store).pixels);
}

// Another program holds the clipboard: a short hold is waited out, a long one fails as a
// clipboard that could not be opened and the document keeps its image.
TEST_F(ImageStoreTest, ABusyClipboardFailsCopyAndPasteAndKeepsTheDocument)
{
    ImageStore store;
    const Image image = NoiseImage(8, 5, 4, true);
    Load(store, image);
    {
        ClipboardHolder holder(300);
        ASSERT_TRUE(holder.held);
        EXPECT_EQ(0u, CodeOf([&] { store.CopyToClipboard(nullptr, nullptr); }));
    }
    ImageStore pasted;
    Load(pasted, MakeImage(2, 2));
    {
        ClipboardHolder holder(300);
        ASSERT_TRUE(holder.held);
        EXPECT_EQ(0u, CodeOf([&] { pasted.PasteFromClipboard(nullptr); }));
    }
    EXPECT_EQ(image.pixels, Composed(pasted).pixels);

    const Image other = NoiseImage(3, 6, 5, true);
    Load(pasted, other);
    ClipboardHolder holder(10000);
    ASSERT_TRUE(holder.held);
    EXPECT_EQ(DWORD(CLIPBRD_E_CANT_OPEN), CodeOf([&] { store.CopyToClipboard(nullptr, nullptr); }));
    EXPECT_EQ(image.pixels, Composed(store).pixels);
    EXPECT_EQ(DWORD(CLIPBRD_E_CANT_OPEN), CodeOf([&] { pasted.PasteFromClipboard(nullptr); }));
    EXPECT_EQ(other.pixels, Composed(pasted).pixels);
    holder.Finish();
    // What was on the clipboard before is still there.
    EXPECT_EQ(0u, CodeOf([&] { pasted.PasteFromClipboard(nullptr); }));
    EXPECT_EQ(image.pixels, Composed(pasted).pixels);
}

// Copies the PNG named by QV_CLIPBOARD_IMAGE to the clipboard with no owner window, zoomed by
// zoom entry QV_CLIPBOARD_ZOOM_INDEX when given; run by the end-to-end clipboard check, which
// reads the clipboard from X once this process has ended.
TEST_F(ImageStoreTest, CopiesAFileForOtherPrograms)
{
    const char* image = getenv("QV_CLIPBOARD_IMAGE");
    if (image == nullptr) {
        GTEST_SKIP() << "no image named";
    }
    wchar_t path[MAX_PATH];
    ASSERT_NE(0, MultiByteToWideChar(CP_UTF8, 0, image, -1, path, MAX_PATH));
    ImageStore store;
    store.LoadFile(path);
    const char* zoom = getenv("QV_CLIPBOARD_ZOOM_INDEX");
    if (zoom != nullptr) {
        store.zoomIndex = atoi(zoom);
    }
    store.CopyToClipboard(nullptr, nullptr);
}

// Opens the file named by QV_OPEN_FILE (UTF-8) in a document that holds a known image and
// writes one line to the file named by QV_OPEN_RESULT: "opened WxH" or "refused CODE", then
// "kept" or "changed" for the document after a refusal. Run once per file, in a process of its
// own, by the end-to-end table of odd files, so that a codec that crashes or hangs shows as a
// failed case.
TEST_F(ImageStoreTest, OpensTheFileNamedForTheOddFileTable)
{
    const char* file = getenv("QV_OPEN_FILE");
    const char* result = getenv("QV_OPEN_RESULT");
    if (file == nullptr || result == nullptr) {
        GTEST_SKIP() << "no file named";
    }
    std::vector<wchar_t> path(4096);
    ASSERT_NE(0, MultiByteToWideChar(CP_UTF8, 0, file, -1, path.data(), int(path.size())));
    ImageStore store;
    const Image before = NoiseImage(4, 4, 3, true);
    Load(store, before);
    char line[200];
    const DWORD code = CodeOf([&] { store.LoadFile(path.data()); });
    if (code == 0) {
        const Size size = store.GetImageSize();
        // Every pixel read once: a frame that opens must also decode.
        const Image opened = Composed(store);
        sprintf(line, "opened %ldx%ld %s\n", size.cx, size.cy, opened.pixels.empty() ? "unreadable" : "readable");
    } else {
        const bool kept = !store.IsEmpty() && Composed(store).pixels == before.pixels;
        sprintf(line, "refused %lu %s\n", code, kept ? "kept" : "changed");
    }
    FILE* out = fopen(result, "w");
    ASSERT_NE(nullptr, out);
    fputs(line, out);
    fclose(out);
}

TEST_F(ScreenTest, CaptureHoldsTheScreenPixelsAndThePointerApart)
{
    ImageStore store;
    CaptureAroundPointer(store);
    EXPECT_TRUE(store.GetImageSize() == Size(captureWidth, captureHeight));
    EXPECT_TRUE(store.GetResolution() == PrimaryRawDpi());
    EXPECT_EQ(Plain().pixels, Composed(store).pixels);
    // Switching the pointer on needs no new capture.
    store.showCursor = true;
    EXPECT_EQ(WithPointer().pixels, Composed(store).pixels);
    store.showCursor = false;
    EXPECT_EQ(Plain().pixels, Composed(store).pixels);
}

TEST_F(ColourPointerTest, ColourPointerIsDrawnThroughItsMask)
{
    ImageStore store;
    CaptureAroundPointer(store);
    store.showCursor = true;
    EXPECT_EQ(WithPointer().pixels, Composed(store).pixels);
}

TEST_F(ScreenTest, PointerThatHasGoneAwayDrawsNothing)
{
    // Captured with a pointer of its own, which is then destroyed.
    HCURSOR own = MonochromePointer();
    ASSERT_NE(nullptr, own);
    SetClassLongPtrW(scene.window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(own));
    SetCursor(own);
    ImageStore store;
    const bool captured = store.Capture(captureX, captureY, captureWidth, captureHeight);
    SetClassLongPtrW(scene.window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(scene.pointer));
    SetCursor(scene.pointer);
    ASSERT_TRUE(DestroyCursor(own));
    ASSERT_TRUE(captured);
    store.showCursor = true;
    EXPECT_EQ(Plain().pixels, Composed(store).pixels);
}

// A pointer that hangs over an edge of the capture is drawn up to that edge, and its part
// inside lands where it was on the screen.
TEST_F(ScreenTest, PointerOverAnEdgeIsCutThere)
{
    const struct {
        const char* edges;
        int x, y, width, height;
    } cases[] = {
        {"left and top", pointerX - hotX + 2, pointerY - hotY + 2, 30, 20},
        {"right and bottom", pointerX - hotX - 25, pointerY - hotY - 21, 32, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edges);
        ImageStore store;
        SetCursor(scene.pointer);
        ASSERT_TRUE(store.Capture(c.x, c.y, c.width, c.height));
        store.showCursor = true;
        EXPECT_EQ(WithPointerIn(c.x, c.y, c.width, c.height).pixels, Composed(store).pixels);
    }
}

TEST_F(ScreenTest, PointerIsCutAndZoomedWithTheImage)
{
    ImageStore store;
    CaptureAroundPointer(store);
    store.showCursor = true;
    const Rect crop(10, 5, 40, 30);
    EXPECT_EQ(Part(WithPointer(), 10, 5, 30, 25).pixels, Composed(store, true, &crop).pixels);
    store.zoomIndex = 12;
    const Image zoomed = Composed(store, true);
    ASSERT_EQ(UINT(captureWidth * 2), zoomed.width);
    const int x = 2 * (pointerX - captureX - hotX), y = 2 * (pointerY - captureY - hotY);
    EXPECT_EQ(black, zoomed.at(x + 1, y + 1));
}

TEST_F(ScreenTest, EffectsBurnThePointerIn)
{
    ImageStore store;
    CaptureAroundPointer(store);
    store.showCursor = true;
    store.FlipHorizontal();
    store.FlipHorizontal();
    store.showCursor = false;
    EXPECT_EQ(WithPointer().pixels, Composed(store).pixels);
}

TEST_F(ScreenTest, TrimOfOneColourKeepsThePointerApart)
{
    ImageStore store;
    CaptureAroundPointer(store);
    store.showCursor = true;
    store.Trim(false);
    store.Trim(true);
    EXPECT_EQ(WithPointer().pixels, Composed(store).pixels);
    store.showCursor = false;
    EXPECT_EQ(Plain().pixels, Composed(store).pixels);
}

TEST_F(ScreenTest, CopyThenPasteKeepsThePixelsOfA32BitCapture)
{
    ImageStore store;
    CaptureAroundPointer(store);
    store.showCursor = true;
    IWICBitmapSource* composed = store.Compose(false, nullptr);
    WICPixelFormatGUID format;
    composed->GetPixelFormat(&format);
    const Image expected = Pixels(composed);
    ASSERT_TRUE(IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA));
    store.CopyToClipboard(nullptr, nullptr);
    ImageStore pasted;
    pasted.PasteFromClipboard(nullptr);
    EXPECT_EQ(expected.pixels, Composed(pasted).pixels);
}
