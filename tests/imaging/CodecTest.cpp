#include <gtest/gtest.h>
#include <wrl/client.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "foundation/Allocator.h"
#include "imaging/FrameLimit.h"
#include "imaging/WIC.h"
#include "ImageTestSupport.h"

using Microsoft::WRL::ComPtr;
using namespace imagetest;

namespace {

// A folder of its own for each test, removed with everything in it.
class CodecTest : public ::testing::Test {
protected:
    // The process id keeps simultaneous runs apart and the counter keeps tests within one process
    // apart, giving for example qvcodec1234_0 and then qvcodec1234_1. GetTempPathW ends its result
    // with a backslash, so none is added before the name.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"qvcodec" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(counter++);
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    // RemoveDirectoryW only removes an empty folder, so the files go first. List leaves out
    // subfolders, so a test that creates one, or still holds a file open, would leave its folder
    // behind.
    void TearDown() override
    {
        for (const auto& name : List()) {
            DeleteFileW((folder + L"\\" + name).c_str());
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring Path(const wchar_t* name) const { return folder + L"\\" + name; }

    // Returns bare names, without the folder, in whatever order the file system gives them; sort
    // before comparing more than one. Skipping directories also drops the "." and ".." entries.
    std::vector<std::wstring> List() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    names.push_back(data.cFileName);
                }
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        return names;
    }

    // A file that cannot be opened gives an empty string, the same as an empty file, so compare
    // the result with expected contents or check its size before indexing into it.
    static std::string ReadAll(const std::wstring& path)
    {
        std::string bytes;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return bytes;
        }
        char chunk[65536];
        DWORD read = 0;
        // At the end of the file ReadFile succeeds with 0 bytes read, so both conditions are
        // needed to stop the loop.
        while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
            bytes.append(chunk, read);
        }
        CloseHandle(file);
        return bytes;
    }

    // Replaces the contents of an existing file. The ASSERT leaves only this function, not the
    // test that called it.
    static void WriteAll(const std::wstring& path, const std::string& bytes)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }

    // Reads the stream from its start wherever its position is, which matters because the memory
    // encoder leaves the position at the end. Without the seek, Read would return no data and the
    // string would stay filled with zeros.
    static std::string StreamBytes(IStream* stream)
    {
        STATSTG stat = {};
        stream->Stat(&stat, STATFLAG_NONAME);
        std::string bytes(size_t(stat.cbSize.QuadPart), '\0');
        LARGE_INTEGER zero = {};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(&bytes[0], ULONG(bytes.size()), &read);
        return bytes;
    }

    std::wstring folder;
    // Static because GoogleTest creates a new fixture object for each test; an ordinary member
    // would restart at 0 and give every test in the process the same folder name.
    static int counter;
};

int CodecTest::counter = 0;

// An opaque image with smooth areas (for the lossy codec) and a few sharp edges.
Image Picture(UINT width, UINT height)
{
    Image image = MakeImage(width, height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            // Blue rises from left to right, green from top to bottom, and red jumps from 40 to
            // 220 at the middle column. At width 48 the last column has blue 47 * 255 / 48 = 249.
            // Differing channels make swapped colours or flipped rows show up in a comparison.
            image.at(x, y) = Bgra(BYTE(x * 255 / width), BYTE(y * 255 / height), BYTE(x < width / 2 ? 40 : 220));
        }
    }
    return image;
}

// The caller owns the returned frame and normally hands it to a ComPtr with Attach, which takes
// the reference over without adding one.
IWICBitmapFrameDecode* Decode(const std::wstring& path)
{
    return WIC::DecodeFirstFrame(wstring(path.c_str()));
}

WICPixelFormatGUID FormatOf(IWICBitmapSource* source)
{
    WICPixelFormatGUID format = {};
    source->GetPixelFormat(&format);
    return format;
}

// An 8-bit indexed bitmap with a four-colour palette.
IWICBitmap* IndexedBitmap()
{
    ComPtr<IWICImagingFactory> factory;
    factory.Attach(WIC::CreateImagingFactory());
    // WICColor is laid out as 0xAARRGGBB, so the entries are black, red, green and blue. The
    // expected values in the tests go through Bgra, which takes blue first: entry 1 is Bgra(0, 0,
    // 255).
    WICColor colours[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    ComPtr<IWICPalette> palette;
    palette.Attach(WIC::CreatePalette());
    palette->InitializeCustom(colours, 4);
    BYTE indices[4 * 2] = {0, 1, 2, 3, 3, 2, 1, 0};
    IWICBitmap* bitmap = nullptr;
    EXPECT_EQ(factory->CreateBitmapFromMemory(4, 2, GUID_WICPixelFormat8bppIndexed, 4, sizeof(indices), indices,
                                              &bitmap), S_OK);
    // Pixels of an indexed format carry only table positions; the colours are missing until the
    // palette is attached to the bitmap.
    bitmap->SetPalette(palette.Get());
    return bitmap;
}


}  // namespace

TEST_F(CodecTest, RoundTripsWriteOpaque24BitFiles)
{
    const Image picture = Picture(48, 40);
    // The tolerance is the largest difference allowed in one colour channel of one pixel. The
    // lossless containers must match exactly; JPEG gets room for its loss, which is greatest
    // around the sharp red edge.
    const struct { const GUID* container; const wchar_t* name; int tolerance; } cases[] = {
        {&GUID_ContainerFormatPng, L"a.png", 0},
        {&GUID_ContainerFormatBmp, L"a.bmp", 0},
        {&GUID_ContainerFormatTiff, L"a.tif", 0},
        {&GUID_ContainerFormatJpeg, L"a.jpg", 48},
    };
    // A capture-like source, and one whose alpha is not opaque: files never carry alpha.
    Image translucentImage = picture;
    // Only the alpha byte changes, so both sources have the same colour bytes and must give the
    // same file colours. A save that divided by alpha would turn red 40 into about 40 * 255 / 128
    // = 80, which the zero tolerance catches.
    for (auto& p : translucentImage.pixels) {
        p = (p & 0x00FFFFFF) | 0x80000000;
    }
    const Image& translucent = translucentImage;
    for (const auto& c : cases) {
        for (const Image* source : {&picture, &translucent}) {
            // The wrapper takes over the reference that ToBitmap returns, so nothing is released
            // here. The second source is saved over the file of the first.
            const WIC::BitmapSource wrapped(ToBitmap(*source, 120, 120));
            WIC::EncodeImage(*c.container, wrapped, wstring(Path(c.name).c_str()));
            ComPtr<IWICBitmapFrameDecode> frame;
            frame.Attach(Decode(Path(c.name)));
            EXPECT_TRUE(IsEqualGUID(FormatOf(frame.Get()), GUID_WICPixelFormat24bppBGR)) << c.name;
            const Image back = FromSource(frame.Get());
            ASSERT_EQ(back.width, picture.width);
            ASSERT_EQ(back.height, picture.height);
            int worst = 0;
            for (size_t i = 0; i < back.pixels.size(); ++i) {
                ASSERT_EQ(back.pixels[i] >> 24, 255u);
                // Premultiplied at alpha 128, the colour channels of the translucent source
                // are written as they are stored.
                const uint32_t want = source == &picture ? picture.pixels[i] : translucent.pixels[i];
                for (int ch = 0; ch < 3; ++ch) {
                    // Shifts of 0, 8 and 16 pick blue, green and red. The bytes are widened to int
                    // before subtracting so that a negative difference reaches abs intact.
                    worst = std::max(worst, std::abs(int(BYTE(back.pixels[i] >> (8 * ch))) - int(BYTE(want >> (8 * ch)))));
                }
            }
            EXPECT_LE(worst, c.tolerance) << c.name;
        }
    }
    // The PNG header says 8-bit RGB (colour type 2), and the BMP header 24 bits per pixel.
    const std::string png = ReadAll(Path(L"a.png"));
    // A PNG starts with 8 signature bytes, then the header chunk's length and type (8 bytes),
    // width and height (8 bytes), which puts the bit depth at 24 and the colour type at 25. In a
    // BMP the bits per pixel are at 14 + 14 = 28, after the file header and the first info header
    // fields. The size checks keep the indexing in range.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    const std::string bmp = ReadAll(Path(L"a.bmp"));
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(BYTE(bmp[28]), 24);
}

TEST_F(CodecTest, IndexedGreyAnd16BitSourcesAreSavedWithTheirColours)
{
    ComPtr<IWICImagingFactory> factory;
    factory.Attach(WIC::CreateImagingFactory());
    const BYTE grey[4] = {0, 85, 170, 255};
    const uint16_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    IWICBitmap* greyBitmap = nullptr;
    IWICBitmap* wordBitmap = nullptr;
    ASSERT_EQ(factory->CreateBitmapFromMemory(4, 1, GUID_WICPixelFormat8bppGray, 4, 4, const_cast<BYTE*>(grey),
                                              &greyBitmap), S_OK);
    ASSERT_EQ(factory->CreateBitmapFromMemory(4, 1, GUID_WICPixelFormat16bppBGR565, 8, 8,
                                              reinterpret_cast<BYTE*>(const_cast<uint16_t*>(rgb565)), &wordBitmap),
              S_OK);
    const struct { IWICBitmap* bitmap; uint32_t expected[4]; } cases[] = {
        {IndexedBitmap(), {Bgra(0, 0, 0), Bgra(0, 0, 255), Bgra(0, 255, 0), Bgra(255, 0, 0)}},
        {greyBitmap, {Bgra(0, 0, 0), Bgra(85, 85, 85), Bgra(170, 170, 170), Bgra(255, 255, 255)}},
        {wordBitmap, {Bgra(0, 0, 255), Bgra(0, 255, 0), Bgra(255, 0, 0), Bgra(255, 255, 255)}},
    };
    // A PNG file takes the smallest kind that holds the pixels (here 2 bits a pixel), the
    // others 24 bits.
    const struct { const GUID* container; const wchar_t* name; bool wide; } files[] = {
        {&GUID_ContainerFormatPng, L"i.png", false},
        {&GUID_ContainerFormatBmp, L"i.bmp", true},
    };
    for (const auto& c : cases) {
        const WIC::BitmapSource source(c.bitmap);
        for (const auto& f : files) {
            ASSERT_EQ(CodeOf([&] { WIC::EncodeImage(*f.container, source, wstring(Path(f.name).c_str())); }), 0u);
            ComPtr<IWICBitmapFrameDecode> frame;
            frame.Attach(Decode(Path(f.name)));
            EXPECT_EQ(IsEqualGUID(FormatOf(frame.Get()), GUID_WICPixelFormat24bppBGR), f.wide);
            const Image back = FromSource(frame.Get());
            for (UINT x = 0; x < 4; ++x) {
                EXPECT_EQ(back.at(x, 0), c.expected[x]) << x;
            }
        }
    }
}

TEST_F(CodecTest, TheClipboardBmpKeepsAPalette)
{
    const WIC::BitmapSource indexed(IndexedBitmap());
    ComPtr<IWICBitmapSource> held;
    // QuerySource hands out a reference of its own, which Attach takes over. The expected colours
    // come from the source itself, so the comparison also covers the palette lookup after the
    // round trip.
    held.Attach(indexed.QuerySource());
    const Image expected = FromSource(held.Get());
    // The clipboard's BMP keeps the image's own format: an indexed image keeps its palette.
    ComPtr<IStream> stream;
    ASSERT_EQ(CodeOf([&] { stream.Attach(indexed.EncodeBmpToStream()); }), 0u);
    WIC::BitmapDecoder decoder;
    decoder.InitializeFromStream(stream.Get());
    ComPtr<IWICBitmapFrameDecode> bmp;
    bmp.Attach(decoder.GetFrame(0));
    EXPECT_TRUE(IsEqualGUID(FormatOf(bmp.Get()), GUID_WICPixelFormat8bppIndexed));
    EXPECT_EQ(FromSource(bmp.Get()).pixels, expected.pixels);
}

TEST_F(CodecTest, OnlyTheFirstFrameOfAMultiFrameFileIsRead)
{
    // Two frames written with the platform's encoder directly: red, then blue.
    {
        // The inner block ends the lifetime of the encoder and its stream, so the file is released
        // before it is opened for reading below.
        ComPtr<IWICImagingFactory> factory;
        factory.Attach(WIC::CreateImagingFactory());
        ComPtr<IWICStream> stream;
        ASSERT_EQ(factory->CreateStream(&stream), S_OK);
        ASSERT_EQ(stream->InitializeFromFilename(Path(L"two.tif").c_str(), GENERIC_WRITE), S_OK);
        ComPtr<IWICBitmapEncoder> encoder;
        ASSERT_EQ(factory->CreateEncoder(GUID_ContainerFormatTiff, nullptr, &encoder), S_OK);
        ASSERT_EQ(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), S_OK);
        for (uint32_t colour : {Bgra(0, 0, 255), Bgra(255, 0, 0)}) {
            ComPtr<IWICBitmapFrameEncode> frame;
            ComPtr<IPropertyBag2> options;
            ASSERT_EQ(encoder->CreateNewFrame(&frame, &options), S_OK);
            ASSERT_EQ(frame->Initialize(options.Get()), S_OK);
            ASSERT_EQ(frame->SetSize(3, 2), S_OK);
            WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
            // SetPixelFormat may replace the requested format with one the encoder supports, so
            // the conversion below uses the value it leaves in format instead of assuming BGRA.
            ASSERT_EQ(frame->SetPixelFormat(&format), S_OK);
            ComPtr<IWICBitmap> bitmap;
            bitmap.Attach(ToBitmap(MakeImage(3, 2, colour)));
            ComPtr<IWICFormatConverter> converted;
            converted.Attach(WIC::CreateFormatConverter(bitmap.Get(), format));
            ASSERT_EQ(frame->WriteSource(converted.Get(), nullptr), S_OK);
            // A frame has to be committed before the next one is created, and the encoder's own
            // Commit comes last to complete the file.
            ASSERT_EQ(frame->Commit(), S_OK);
        }
        ASSERT_EQ(encoder->Commit(), S_OK);
    }
    WIC::BitmapDecoder check;
    check.InitializeFromFile(wstring(Path(L"two.tif").c_str()));
    ComPtr<IWICBitmapFrameDecode> second;
    second.Attach(check.GetFrame(1));  // the file really has a second frame

    ComPtr<IWICBitmapFrameDecode> frame;
    frame.Attach(Decode(Path(L"two.tif")));
    const Image first = FromSource(frame.Get());
    // Pixels read as 0xAARRGGBB; the mask drops alpha. Red here and blue in frame 1 show which
    // frame Decode picked.
    EXPECT_EQ(first.at(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(FromSource(second.Get()).at(0, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(CodecTest, TheFileIsClosedOnceDecoded)
{
    const Image picture = Picture(16, 8);
    const WIC::BitmapSource wrapped(ToBitmap(picture));
    WIC::EncodeImage(GUID_ContainerFormatBmp, wrapped, wstring(Path(L"c.bmp").c_str()));
    ComPtr<IWICBitmapFrameDecode> frame;
    frame.Attach(Decode(Path(L"c.bmp")));
    // The delete comes before the pixels are read. It would fail if the decoder still held the
    // file open without delete sharing, and the pixel comparison after it shows that the frame no
    // longer depends on the file.
    ASSERT_TRUE(DeleteFileW(Path(L"c.bmp").c_str()));
    EXPECT_EQ(FromSource(frame.Get()).pixels, picture.pixels);
}

TEST_F(CodecTest, DecodeFailuresCarryTheirCodes)
{
    WriteAll(Path(L"junk.png"), std::string(100, 'x'));
    // Bytes that no decoder recognises, and a file with no bytes, give the imaging component's
    // code, while a missing file gives the plain Win32 code. Callers can tell "not an image" from
    // "not there".
    EXPECT_EQ(CodeOf([&] { Decode(Path(L"junk.png")); }), DWORD(WINCODEC_ERR_COMPONENTNOTFOUND));
    WriteAll(Path(L"empty.png"), std::string());
    EXPECT_EQ(CodeOf([&] { Decode(Path(L"empty.png")); }), DWORD(WINCODEC_ERR_COMPONENTNOTFOUND));
    EXPECT_EQ(CodeOf([&] { Decode(Path(L"missing.png")); }), DWORD(ERROR_FILE_NOT_FOUND));
    WIC::BitmapDecoder none;
    // A decoder that was never initialised answers ERROR_INVALID_FUNCTION, as the empty bitmap
    // wrappers do; a null stream is a bad argument instead.
    EXPECT_EQ(CodeOf([&] { none.GetFrame(0); }), DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(CodeOf([&] { none.InitializeFromStream(nullptr); }), DWORD(ERROR_INVALID_PARAMETER));
}

// Files of 4 GiB and more, and one byte short of that, as sparse files: a small BMP first,
// then nothing up to the size.
TEST_F(CodecTest, FilesTooLargeToReadGiveAClearError)
{
    const WIC::BitmapSource small(ToBitmap(Picture(8, 8)));
    WIC::EncodeImage(GUID_ContainerFormatBmp, small, wstring(Path(L"head.bmp").c_str()));
    const std::string head = ReadAll(Path(L"head.bmp"));
    // A row of 8 pixels is 24 bytes, already a multiple of 4, so there is no padding and the file
    // is 14 + 40 + 192 = 246 bytes.
    ASSERT_EQ(head.size(), 14u + 40u + 8u * 8u * 3u);
    // The first size is the largest that fits in 32 bits. The second has 246 as its low 32 bits,
    // exactly the size of the small BMP, so a reader that dropped the high half would decode that
    // picture successfully and never notice the real size.
    const ULONGLONG sizes[] = {0xFFFFFFFFull, 0x100000000ull + head.size()};
    for (const ULONGLONG size : sizes) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const std::wstring name = Path(L"large.bmp");
        WriteAll(name, head);
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        end.QuadPart = LONGLONG(size);
        // Moving the end of the file extends it without writing the bytes in between.
        const bool grown = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        CloseHandle(file);
        ASSERT_TRUE(grown);
        // Release matters only if decoding unexpectedly succeeds: the code is then 0 and the
        // checks below fail, but the frame is not leaked.
        const DWORD code = CodeOf([&] { Decode(name)->Release(); });
        EXPECT_NE(code, 0u);
        EXPECT_NE(code, DWORD(ERROR_SUCCESS));
        // Just below 4 GiB any failure will do, since it may come from memory or from a later
        // step. From 4 GiB on, the size itself must be reported.
        if (size > 0xFFFFFFFFull) {
            EXPECT_EQ(code, DWORD(ERROR_FILE_TOO_LARGE));
        }
        DeleteFileW(name.c_str());
    }
}

namespace {

void Put16(std::vector<BYTE>& bytes, size_t at, UINT value)
{
    bytes[at] = BYTE(value);
    bytes[at + 1] = BYTE(value >> 8);
}

void Put32(std::vector<BYTE>& bytes, size_t at, UINT32 value, bool bigEndian = false)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + (bigEndian ? 3 - i : i)] = BYTE(value >> (8 * i));
    }
}

// The start of a PNG file: signature and IHDR of width x height, 8-bit RGBA.
std::vector<BYTE> PngStart(UINT32 width, UINT32 height)
{
    std::vector<BYTE> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    bytes.resize(33 + 16);
    Put32(bytes, 16, width, true);
    Put32(bytes, 20, height, true);
    bytes[24] = 8;
    bytes[25] = 6;
    return bytes;
}

// A DIB entry's information header; the height counts colour and mask rows.
std::vector<BYTE> DibStart(INT32 width, INT32 height, UINT bits)
{
    std::vector<BYTE> bytes(40 + 16);
    Put32(bytes, 0, 40);
    Put32(bytes, 4, UINT32(width));
    Put32(bytes, 8, UINT32(height));
    Put16(bytes, 12, 1);
    Put16(bytes, 14, bits);
    return bytes;
}

// An icon (kind 1) or cursor (kind 2) directory over the entries.
std::vector<BYTE> IconFile(const std::vector<std::vector<BYTE>>& entries, UINT kind = 1)
{
    std::vector<BYTE> bytes(6 + 16 * entries.size());
    Put16(bytes, 2, kind);
    Put16(bytes, 4, UINT(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        Put32(bytes, 6 + 16 * i + 8, UINT32(entries[i].size()));
        Put32(bytes, 6 + 16 * i + 12, UINT32(bytes.size()));
        bytes.insert(bytes.end(), entries[i].begin(), entries[i].end());
    }
    return bytes;
}

std::vector<BYTE> DdsFile(UINT32 width, UINT32 height)
{
    std::vector<BYTE> bytes = {'D', 'D', 'S', ' '};
    bytes.resize(128 + 64);
    Put32(bytes, 4, 124);
    Put32(bytes, 12, height);
    Put32(bytes, 16, width);
    return bytes;
}

}  // namespace

// Icons, cursors and DDS textures whose buffers the platform's decoders would compute in 32
// bits are refused from their headers, every icon entry by its own header; the largest that
// fit are left to the decoders.
TEST(FileHeaders, IconEntriesAndDdsTexturesAreCheckedAgainstTheFrameLimit)
{
    const DWORD tooLarge = ERROR_NOT_ENOUGH_MEMORY;
    const struct {
        const char* what;
        std::vector<BYTE> file;
        DWORD code;
    } cases[] = {
        {"a small DIB entry", IconFile({DibStart(16, 32, 32)}), 0},
        // Halved: 8192 rows of 32 bits fit, 8193 do not.
        {"a DIB entry of 8192 x 2*8192", IconFile({DibStart(8192, 2 * 8192, 32)}), 0},
        {"a DIB entry of 8192 x 2*8193", IconFile({DibStart(8192, 2 * 8193, 32)}), tooLarge},
        {"a top-down DIB entry of 8192 x 2*8193", IconFile({DibStart(8192, -2 * 8193, 32)}), tooLarge},
        {"a DIB entry of 32768 x 2*32768 at 32 bits", IconFile({DibStart(32768, 2 * 32768, 32)}), tooLarge},
        {"a DIB entry of 65536 x 2*65536 at 8 bits", IconFile({DibStart(65536, 2 * 65536, 8)}), tooLarge},
        {"a cursor's DIB entry of 32768 x 2*32768", IconFile({DibStart(32768, 2 * 32768, 32)}, 2), tooLarge},
        {"a DIB entry without width", IconFile({DibStart(0, 32, 32)}), DWORD(ERROR_INVALID_DATA)},
        {"a PNG entry of 8192 x 8192", IconFile({PngStart(8192, 8192)}), 0},
        {"a PNG entry of 32768 x 32768", IconFile({PngStart(32768, 32768)}), tooLarge},
        {"a cursor's PNG entry of 32768 x 32768", IconFile({PngStart(32768, 32768)}, 2), tooLarge},
        {"a huge second entry", IconFile({DibStart(16, 32, 32), PngStart(32768, 32768)}), tooLarge},
        {"an entry past the end", [] {
             std::vector<BYTE> f = IconFile({DibStart(32768, 2 * 32768, 32)});
             Put32(f, 6 + 12, 100000);
             return f;
         }(), 0},
        {"a directory that claims more entries than it holds", [] {
             std::vector<BYTE> f = IconFile({DibStart(16, 32, 32)});
             Put16(f, 4, 5000);
             return f;
         }(), DWORD(ERROR_INVALID_DATA)},
        {"a DDS of 8192 x 8192", DdsFile(8192, 8192), 0},
        {"a DDS of 8193 x 8192", DdsFile(8193, 8192), tooLarge},
        {"a DDS of 8192 x 8193", DdsFile(8192, 8193), tooLarge},
        {"a DDS of 65535 x 65535", DdsFile(65535, 65535), tooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, CodeOf([&] { CheckFileHeader(c.file.data(), c.file.size()); })) << c.what;
    }
    // Nothing is read past the file's end, however short it is cut: each cut ends where an
    // inaccessible page begins.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const SIZE_T page = system.dwPageSize;
    BYTE* pages = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    for (const std::vector<BYTE>& file : {IconFile({DibStart(16, 32, 32), PngStart(32768, 32768)}),
                                          IconFile({PngStart(16, 16), DibStart(32768, 2 * 32768, 32)}, 2),
                                          DdsFile(65535, 65535)}) {
        for (size_t size = 0; size <= file.size(); ++size) {
            BYTE* cut = pages + page - size;
            memcpy(cut, file.data(), size);
            const DWORD code = CodeOf([&] { CheckFileHeader(cut, size); });
            EXPECT_TRUE(code == 0 || code == tooLarge || code == DWORD(ERROR_INVALID_DATA)) << size << ": " << code;
        }
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

namespace {

// The JPEG file's first luminance quantisation table (natural order of the file: zig-zag) and
// the sampling factors of its frame's components, read from its markers.
struct JpegFacts {
    std::vector<UINT> luminance;
    std::vector<BYTE> sampling;  // per component: horizontal << 4 | vertical
};

JpegFacts ReadJpegFacts(const std::vector<BYTE>& file)
{
    JpegFacts facts;
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const BYTE marker = file[at + 1];
        const size_t length = (size_t(file[at + 2]) << 8) | file[at + 3];
        const BYTE* body = file.data() + at + 4;
        if (marker == 0xDB && facts.luminance.empty() && (body[0] & 0x0F) == 0) {
            for (int i = 0; i < 64; ++i) {
                facts.luminance.push_back((body[0] >> 4) != 0 ? (UINT(body[1 + 2 * i]) << 8) | body[2 + 2 * i] : body[1 + i]);
            }
        } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            for (int c = 0; c < body[5]; ++c) {
                facts.sampling.push_back(body[6 + 3 * c + 1]);
            }
        } else if (marker == 0xDA) {
            break;
        }
        at += 2 + length;
    }
    return facts;
}

}  // namespace

// JPEG files are written at quality 0.9 with every component at full resolution (4:4:4): the
// file's luminance table is the standard one scaled for quality 90, and every component is
// sampled 1 x 1.
TEST_F(CodecTest, JpegFilesAreWrittenAtQuality90WithFullChroma)
{
    WIC::BitmapSource image(ToBitmap(NoiseImage(40, 24, 5, true)));
    IStream* stream = WIC::EncodeToMemory(GUID_ContainerFormatJpeg, image);
    ASSERT_NE(nullptr, stream);
    HGLOBAL memory = nullptr;
    ASSERT_EQ(S_OK, GetHGlobalFromStream(stream, &memory));
    STATSTG stat = {};
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    std::vector<BYTE> file(size_t(stat.cbSize.QuadPart));
    memcpy(file.data(), GlobalLock(memory), file.size());
    GlobalUnlock(memory);
    stream->Release();

    const JpegFacts facts = ReadJpegFacts(file);
    // The standard luminance table in zig-zag order, scaled as the IJG encoder scales it.
    static const UINT standard[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                      26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                      56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                      95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    std::vector<UINT> quality90;
    for (UINT value : standard) {
        quality90.push_back(std::min(255u, std::max(1u, (value * 20 + 50) / 100)));
    }
    EXPECT_EQ(quality90, facts.luminance);
    EXPECT_EQ(std::vector<BYTE>({0x11, 0x11, 0x11}), facts.sampling);

    // Read back by the platform's decoder: the size (not a multiple of the 8-pixel blocks), the
    // resolution and the pixels of a smooth picture with coloured edges, each channel within a
    // few steps.
    Image smooth = MakeImage(41, 19);
    for (UINT y = 0; y < smooth.height; ++y) {
        for (UINT x = 0; x < smooth.width; ++x) {
            smooth.at(x, y) = x < 20 ? Bgra(BYTE(x * 6), BYTE(y * 13), BYTE(200 - x * 4)) : Bgra(30, 200, 90);
        }
    }
    WIC::BitmapSource source(ToBitmap(smooth, 120.0, 144.0));
    const std::wstring path = Path(L"smooth.jpg");
    WIC::EncodeImage(GUID_ContainerFormatJpeg, source, wstring(path.c_str()));
    IWICBitmapFrameDecode* frame = Decode(path);
    ASSERT_NE(nullptr, frame);
    double dpiX = 0, dpiY = 0;
    Resolution(frame, dpiX, dpiY);
    EXPECT_EQ(120.0, dpiX);
    EXPECT_EQ(144.0, dpiY);
    const Image decoded = FromSource(frame);
    frame->Release();
    ASSERT_EQ(smooth.width, decoded.width);
    ASSERT_EQ(smooth.height, decoded.height);
    int worst = 0;
    for (size_t i = 0; i < smooth.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = (smooth.pixels[i] >> shift) & 0xFF, b = (decoded.pixels[i] >> shift) & 0xFF;
            worst = std::max(worst, std::abs(a - b));
        }
    }
    EXPECT_LE(worst, 12);
}

TEST_F(CodecTest, SavingReplacesTheWholeFile)
{
    const WIC::BitmapSource large(ToBitmap(Picture(300, 200)));
    const WIC::BitmapSource small(ToBitmap(Picture(10, 5)));
    const wstring name(Path(L"s.png").c_str());
    WIC::EncodeImage(GUID_ContainerFormatPng, large, name);
    // The smaller picture goes over the larger one, so bytes left from the first save would make
    // the file longer than the same picture encoded in memory. The listing then shows that no
    // helper file remains.
    WIC::EncodeImage(GUID_ContainerFormatPng, small, name);
    ComPtr<IStream> alone;
    alone.Attach(WIC::EncodeToMemory(GUID_ContainerFormatPng, small));
    EXPECT_EQ(ReadAll(Path(L"s.png")), StreamBytes(alone.Get()));
    EXPECT_EQ(List(), std::vector<std::wstring>{L"s.png"});
}

TEST_F(CodecTest, AFailedSaveLeavesNoFileAndKeepsTheOldOne)
{
    const WIC::BitmapSource image(ToBitmap(Picture(20, 10)));
    // No encoder for the container (HD Photo has none here; an unknown GUID has none anywhere).
    const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const GUID* container : {&GUID_ContainerFormatWmp, &unknown}) {
        const DWORD code = CodeOf([&] { WIC::EncodeImage(*container, image, wstring(Path(L"h.wdp").c_str())); });
        // The made-up GUID has a predictable code. For HD Photo only failure is required, because
        // the code depends on what the platform installs. In both cases the empty listing shows
        // that the target was not created.
        if (container == &unknown) {
            EXPECT_EQ(code, DWORD(WINCODEC_ERR_COMPONENTNOTFOUND));
        } else {
            EXPECT_NE(code, 0u) << "an HD Photo encoder exists here; the failure path is tested with the unknown one";
        }
        EXPECT_TRUE(List().empty());
    }

    // A failure while writing: the file already there stays as it was, nothing else remains.
    WriteAll(Path(L"keep.png"), "old contents");
    FailingSource failing;
    // The wrapper takes over one reference and releases it when destroyed; AddRef supplies it,
    // because the object lives on the stack. broken is declared after failing and is therefore
    // destroyed first, while the object still exists.
    failing.AddRef();
    const WIC::BitmapSource broken(&failing);
    EXPECT_EQ(CodeOf([&] { WIC::EncodeImage(GUID_ContainerFormatPng, broken, wstring(Path(L"keep.png").c_str())); }),
              DWORD(E_ACCESSDENIED));
    EXPECT_EQ(ReadAll(Path(L"keep.png")), "old contents");
    EXPECT_EQ(List(), std::vector<std::wstring>{L"keep.png"});

    // A folder that does not exist fails before anything is written.
    EXPECT_NE(CodeOf([&] { WIC::EncodeImage(GUID_ContainerFormatPng, image, wstring(Path(L"no\\x.png").c_str())); }),
              0u);
}

TEST_F(CodecTest, MemoryEncodingLeavesThePositionAtTheEnd)
{
    const Image picture = Picture(12, 9);
    const WIC::BitmapSource image(ToBitmap(picture));
    ComPtr<IStream> stream;
    stream.Attach(WIC::EncodeToMemory(GUID_ContainerFormatPng, image));
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER position = {};
    // Seeking by 0 from the current position moves nothing and only reports where the stream
    // stands.
    stream->Seek(zero, STREAM_SEEK_CUR, &position);
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(position.QuadPart, stat.cbSize.QuadPart);
    WIC::BitmapDecoder decoder;
    // The stream is passed on still standing at its end, without a seek, so initialising the
    // decoder has to work from any position.
    decoder.InitializeFromStream(stream.Get());
    ComPtr<IWICBitmapFrameDecode> frame;
    frame.Attach(decoder.GetFrame(0));
    EXPECT_EQ(FromSource(frame.Get()).pixels, picture.pixels);

    // The clipboard's BMP of a capture: the encoder gets the pixels as they are.
    ComPtr<IStream> bmp;
    bmp.Attach(image.EncodeBmpToStream());
    decoder.InitializeFromStream(bmp.Get());
    // Attach drops the PNG's frame before taking the new one, and the same decoder object has just
    // been initialised a second time.
    frame.Attach(decoder.GetFrame(0));
    EXPECT_EQ(FromSource(frame.Get()).pixels, picture.pixels);
}

TEST(Bitmaps, SizesFormatsAndCopies)
{
    EXPECT_EQ(CodeOf([] { WIC::CreateBlankBitmap(0, 5); }), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CodeOf([] { WIC::CreateBlankBitmap(5, 0); }), DWORD(ERROR_INVALID_PARAMETER));
    const BYTE pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ(CodeOf([&] { WIC::CreateBitmapFromMemory(0, 1, GUID_WICPixelFormat32bppPBGRA, pixel); }),
              DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CodeOf([] { WIC::CreateBitmapCopy(nullptr); }), DWORD(ERROR_INVALID_PARAMETER));
    const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_NE(CodeOf([&] { WIC::GetFormatBitsPerPixel(unknown); }), 0u);
    EXPECT_EQ(WIC::GetFormatBitsPerPixel(GUID_WICPixelFormat24bppBGR), 24u);
    EXPECT_EQ(WIC::GetStride(3, 24), 12u);  // 9 bytes rounded up to a DWORD
    // Five pixels of 1 bit need one byte, which again rounds up to a whole DWORD.
    EXPECT_EQ(WIC::GetStride(5, 1), 4u);

    WIC::Bitmap blank(WIC::CreateBlankBitmap(3, 2));
    EXPECT_EQ(blank.GetWidth(), 3u);
    EXPECT_EQ(blank.GetHeight(), 2u);
    EXPECT_TRUE(IsEqualGUID(blank.GetPixelFormat(), GUID_WICPixelFormat32bppPBGRA));
    UINT size = 0;
    // The caller owns the returned buffer and must give it back to processAllocator, not to delete
    // or the C library. Its size is 3 * 2 pixels * 4 bytes = 24.
    BYTE* pixels = blank.CopyAllPixels(&size);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(std::count(pixels, pixels + size, 0), 24);
    processAllocator.free(pixels);

    // A copy of a clipper: the clipped size and pixels, the clipped source's resolution.
    const Image picture = NoiseImage(10, 8, 6);
    ComPtr<IWICBitmap> bitmap;
    bitmap.Attach(ToBitmap(picture, 150.0, 75.0));
    ComPtr<IWICBitmapClipper> clipper;
    // The rectangle is x, y, width, height, so the copy's pixel (0, 0) is the picture's (2, 3).
    // The two resolutions differ so that swapped axes would show.
    clipper.Attach(WIC::CreateClipper(bitmap.Get(), WICRect{2, 3, 5, 4}));
    WIC::Bitmap copy(WIC::CreateBitmapCopy(clipper.Get()));
    EXPECT_EQ(copy.GetWidth(), 5u);
    EXPECT_EQ(copy.GetHeight(), 4u);
    EXPECT_EQ(copy.GetDpiX(), 150.0);
    EXPECT_EQ(copy.GetDpiY(), 75.0);
    ComPtr<IWICBitmapSource> copySource;
    copySource.Attach(copy.QuerySource());
    EXPECT_EQ(FromSource(copySource.Get()).at(0, 0), picture.at(2, 3));
    // Columns 8 to 12 run past a width of 10; the rectangle is refused instead of being cut down
    // to fit.
    EXPECT_NE(CodeOf([&] { WIC::CreateClipper(bitmap.Get(), WICRect{8, 0, 5, 1}); }), 0u);

    // DontCare keeps the source's own format.
    ComPtr<IWICFormatConverter> same;
    same.Attach(WIC::ConvertPixelFormat(copy, GUID_WICPixelFormatDontCare));
    EXPECT_TRUE(IsEqualGUID(FormatOf(same.Get()), GUID_WICPixelFormat32bppPBGRA));

    // The scaler gives the asked size.
    ComPtr<IWICBitmapScaler> scaler;
    // One side grows from 10 to 20 and the other shrinks from 8 to 4, so mixed-up width and height
    // cannot pass.
    scaler.Attach(WIC::CreateScaler(bitmap.Get(), 20, 4));
    UINT w = 0, h = 0;
    scaler->GetSize(&w, &h);
    EXPECT_EQ(w, 20u);
    EXPECT_EQ(h, 4u);

    // Empty wrappers answer 1; a released bitmap is empty.
    WIC::BitmapSource empty;
    EXPECT_EQ(CodeOf([&] { empty.GetWidth(); }), DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(CodeOf([&] { empty.EncodeBmpToStream(); }), DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(CodeOf([&] { WIC::ConvertPixelFormat(empty, GUID_WICPixelFormat24bppBGR); }),
              DWORD(ERROR_INVALID_FUNCTION));
    // After Release the wrapper holds no bitmap, and later calls must raise the error instead of
    // using the old pointer.
    copy.Release();
    EXPECT_EQ(CodeOf([&] { copy.SetResolution(1, 1); }), DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(CodeOf([&] { copy.Lock(WICRect{0, 0, 1, 1}); }), DWORD(ERROR_INVALID_FUNCTION));
}
