// Decoding outside files in a worker process: the same image as a decode in this process, the
// same error codes, and the program unharmed when the worker crashes or hangs.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Exception.h"
#include "imaging/ComAttach.h"
#include "imaging/DecoderProcess.h"
#include "imaging/InProcessDecoder.h"
#include "imaging/WIC.h"
#include "tests/foundation/TempDirectory.h"

using Microsoft::WRL::ComPtr;

namespace {

const wchar_t* const Program = L"Z:" QV_BINARY_DIR L"/quorvane.exe";
const wchar_t* const TestWorker = L"Z:" QV_BINARY_DIR L"/tests/imaging/worker/qvdecodestub.exe";

// Writes a small image of the given pixel format into a file of the container; the rows are
// a byte pattern, indexed formats get a palette of their own, the resolution is odd.
std::vector<BYTE> Encode(const GUID& container, const WICPixelFormatGUID& format, UINT width, UINT height)
{
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, WIC::CreateImagingFactory());
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ComPtr<IWICBitmapEncoder> encoder;
    EXPECT_EQ(factory->CreateEncoder(container, nullptr, &encoder), S_OK);
    EXPECT_EQ(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), S_OK);
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    EXPECT_EQ(encoder->CreateNewFrame(&frame, &options), S_OK);
    EXPECT_EQ(frame->Initialize(options.Get()), S_OK);
    EXPECT_EQ(frame->SetSize(width, height), S_OK);
    EXPECT_EQ(frame->SetResolution(72.0, 150.0), S_OK);
    WICPixelFormatGUID written = format;
    EXPECT_EQ(frame->SetPixelFormat(&written), S_OK);
    const UINT bits = WIC::GetFormatBitsPerPixel(written);
    if (WIC::IsIndexedFormat(written)) {
        std::vector<WICColor> colours;
        for (UINT i = 0; i < (1u << (bits < 8 ? bits : 8)); ++i) {
            colours.push_back(0xFF000000u | (i * 0x10305u));
        }
        ComPtr<IWICPalette> palette;
        AttachNew(palette, WIC::CreatePalette());
        EXPECT_EQ(palette->InitializeCustom(colours.data(), static_cast<UINT>(colours.size())), S_OK);
        EXPECT_EQ(frame->SetPalette(palette.Get()), S_OK);
    }
    const UINT stride = WIC::GetStride(width, bits);
    std::vector<BYTE> pixels(size_t(stride) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<BYTE>(i * 7 + (i / stride) * 13);
    }
    EXPECT_EQ(frame->WritePixels(height, stride, static_cast<UINT>(pixels.size()), pixels.data()), S_OK);
    EXPECT_EQ(frame->Commit(), S_OK);
    EXPECT_EQ(encoder->Commit(), S_OK);
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

// Everything a caller of the decoder can see of an image.
struct Seen {
    UINT width = 0, height = 0;
    WICPixelFormatGUID format = {};
    double dpiX = 0, dpiY = 0;
    std::vector<BYTE> pixels;
    std::vector<WICColor> palette;
    DWORD error = 0;
};

template <class Decode>
Seen See(Decode decode)
{
    Seen seen;
    try {
        ComPtr<IWICBitmap> bitmap;
        AttachNew(bitmap, decode());
        bitmap->GetSize(&seen.width, &seen.height);
        bitmap->GetPixelFormat(&seen.format);
        bitmap->GetResolution(&seen.dpiX, &seen.dpiY);
        const UINT stride = WIC::GetStride(seen.width, WIC::GetFormatBitsPerPixel(seen.format));
        seen.pixels.resize(size_t(stride) * seen.height);
        EXPECT_EQ(bitmap->CopyPixels(nullptr, stride, static_cast<UINT>(seen.pixels.size()), seen.pixels.data()),
                  S_OK);
        if (WIC::IsIndexedFormat(seen.format)) {
            ComPtr<IWICPalette> palette;
            AttachNew(palette, WIC::CreatePalette());
            EXPECT_EQ(bitmap->CopyPalette(palette.Get()), S_OK);
            UINT count = 0;
            palette->GetColorCount(&count);
            seen.palette.resize(count);
            palette->GetColors(count, seen.palette.data(), &count);
        }
    } catch (const Exception& error) {
        seen.error = error.code;
    }
    return seen;
}

void ExpectSame(const Seen& worker, const Seen& here)
{
    EXPECT_EQ(worker.error, here.error);
    EXPECT_EQ(worker.width, here.width);
    EXPECT_EQ(worker.height, here.height);
    EXPECT_TRUE(IsEqualGUID(worker.format, here.format));
    EXPECT_EQ(worker.dpiX, here.dpiX);
    EXPECT_EQ(worker.dpiY, here.dpiY);
    EXPECT_TRUE(worker.pixels == here.pixels);
    EXPECT_TRUE(worker.palette == here.palette);
}

std::string Hex(DWORD code)
{
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

bool ProcessEnded(DWORD id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        return true;
    }
    const bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

struct FileCase {
    const char* name;
    GUID container;
    WICPixelFormatGUID format;
};

}  // namespace

// The program's own exe as the worker: every kind of image comes back as a decode here gives
// it, down to the pixel format, the resolution and the palette, from one worker.
TEST(DecoderProcess, ImagesEqualTheDecodeInThisProcess)
{
    const FileCase cases[] = {
        {"png rgb", GUID_ContainerFormatPng, GUID_WICPixelFormat24bppBGR},
        {"png alpha", GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA},
        {"png indexed", GUID_ContainerFormatPng, GUID_WICPixelFormat8bppIndexed},
        {"png grey", GUID_ContainerFormatPng, GUID_WICPixelFormat8bppGray},
        {"png 48-bit", GUID_ContainerFormatPng, GUID_WICPixelFormat48bppRGB},
        {"bmp 1-bit", GUID_ContainerFormatBmp, GUID_WICPixelFormat1bppIndexed},
        {"bmp rgb", GUID_ContainerFormatBmp, GUID_WICPixelFormat24bppBGR},
        {"tiff", GUID_ContainerFormatTiff, GUID_WICPixelFormat24bppBGR},
        {"jpeg", GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR},
    };
    TempDirectory folder(L"worker");
    DecoderProcess decoder(Program);
    DWORD worker = 0;
    bool sawIndexed = false;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> bytes = Encode(c.container, c.format, 37, 21);
        const wstring path = folder / L"image";
        TempDirectory::writeFile(path, bytes.data(), static_cast<DWORD>(bytes.size()));
        const Seen here = See([&] { return InProcessDecoder::shared.DecodeFile(path); });
        ASSERT_EQ(here.error, 0u);
        ASSERT_EQ(here.width, 37u);
        sawIndexed = sawIndexed || !here.palette.empty();
        ExpectSame(See([&] { return decoder.DecodeFile(path); }), here);
        ExpectSame(See([&] { return decoder.DecodeBytes(bytes.data(), bytes.size()); }), here);
        if (worker == 0) {
            worker = decoder.WorkerId();
        }
        EXPECT_NE(worker, 0u);
        EXPECT_EQ(decoder.WorkerId(), worker) << "one worker serves every decode while it lives";
    }
    EXPECT_TRUE(sawIndexed);
}

// A decode that fails in the worker raises the code it raises here, so the user's warning is
// the same; a file that cannot be read fails before any worker is asked.
TEST(DecoderProcess, FailuresKeepTheirCodes)
{
    TempDirectory folder(L"worker");
    std::vector<BYTE> png = Encode(GUID_ContainerFormatPng, GUID_WICPixelFormat24bppBGR, 8, 8);
    std::vector<BYTE> huge = png;
    huge[16] = huge[20] = 0x7F;  // IHDR width and height far over the frame limit
    std::vector<BYTE> cut(png.begin(), png.begin() + png.size() / 2);
    const std::vector<BYTE> noise(300, 0x5A);
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {{"no codec knows it", noise}, {"header over the limit", huge}, {"cut off", cut}, {"empty", {}}};
    DecoderProcess decoder(Program);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wstring path = folder / L"bad";
        TempDirectory::writeFile(path, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        const Seen here = See([&] { return InProcessDecoder::shared.DecodeFile(path); });
        EXPECT_NE(here.error, 0u);
        const Seen worker = See([&] { return decoder.DecodeFile(path); });
        EXPECT_EQ(Hex(worker.error), Hex(here.error));
    }
    const wstring missing = folder / L"missing.png";
    EXPECT_EQ(See([&] { return decoder.DecodeFile(missing); }).error,
              See([&] { return InProcessDecoder::shared.DecodeFile(missing); }).error);
}

// The test worker's decoder crashes or hangs: the decode raises the program's own code, the
// worker is gone (a hung one ended), and a new worker, started at once, serves the next decode.
TEST(DecoderProcess, CrashedOrHungWorkerIsReplaced)
{
    const std::vector<BYTE> good = Encode(GUID_ContainerFormatPng, GUID_WICPixelFormat24bppBGR, 5, 3);
    const Seen expected = See([&] { return InProcessDecoder::shared.DecodeBytes(good.data(), good.size()); });
    const struct {
        const char* marker;
        HRESULT code;
    } cases[] = {{"QV-CRASH", QV_E_DECODER_CRASHED}, {"QV-HANG", QV_E_DECODER_TIMEOUT}};
    // The limit counts the start of a new worker too, which takes over 2 s on a loaded machine
    // of two cores.
    const DWORD limit = 6000;
    DecoderProcess decoder(TestWorker, limit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        ExpectSame(See([&] { return decoder.DecodeBytes(good.data(), good.size()); }), expected);
        const DWORD first = decoder.WorkerId();
        ASSERT_NE(first, 0u);
        const DWORD started = GetTickCount();
        const Seen failed = See([&] {
            return decoder.DecodeBytes(reinterpret_cast<const BYTE*>(c.marker), strlen(c.marker));
        });
        const DWORD took = GetTickCount() - started;
        EXPECT_EQ(Hex(failed.error), Hex(static_cast<DWORD>(c.code)));
        EXPECT_TRUE(ProcessEnded(first));
        const DWORD next = decoder.WorkerId();
        EXPECT_NE(next, 0u);
        EXPECT_NE(next, first);
        if (c.code == QV_E_DECODER_TIMEOUT) {
            EXPECT_GE(took, limit) << "ended only at the time limit";
        }
        ExpectSame(See([&] { return decoder.DecodeBytes(good.data(), good.size()); }), expected);
        EXPECT_EQ(decoder.WorkerId(), next);
    }
}

// A worker that was ended from outside between two decodes is replaced before the next one,
// which must not fail for it.
TEST(DecoderProcess, WorkerEndedWhileIdleIsReplacedSilently)
{
    const std::vector<BYTE> good = Encode(GUID_ContainerFormatBmp, GUID_WICPixelFormat24bppBGR, 4, 4);
    DecoderProcess decoder(Program);
    decoder.Start();
    const DWORD first = decoder.WorkerId();
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
    EXPECT_EQ(See([&] { return decoder.DecodeBytes(good.data(), good.size()); }).error, 0u);
    EXPECT_NE(decoder.WorkerId(), first);
}

// The worker ends with its decoder object: asked to quit, it is gone soon after.
TEST(DecoderProcess, WorkerEndsWithTheDecoder)
{
    DWORD id = 0;
    {
        DecoderProcess decoder(Program);
        decoder.Start();
        id = decoder.WorkerId();
        ASSERT_NE(id, 0u);
    }
    EXPECT_TRUE(ProcessEnded(id));
}

// A worker that answers with an image it does not have (a section smaller than the image,
// rows too close, an unknown format, too many colours, another request's answer, a handle
// that is no section) is not believed: the program maps nothing beyond what the section
// holds and warns that the file could not be read.
TEST(DecoderProcess, AnswersThatDoNotHoldTogetherAreRefused)
{
    const char* const lies[] = {"short-section", "stride", "size", "format", "palette", "sequence", "handle"};
    const BYTE request[] = "any file";
    for (const char* lie : lies) {
        SCOPED_TRACE(lie);
        SetEnvironmentVariableA("QV_TEST_WORKER_LIE", lie);
        DecoderProcess decoder(TestWorker, 5000);
        const Seen seen = See([&] { return decoder.DecodeBytes(request, sizeof(request)); });
        EXPECT_EQ(Hex(seen.error), Hex(static_cast<DWORD>(QV_E_DECODER_CRASHED)));
    }
    SetEnvironmentVariableA("QV_TEST_WORKER_LIE", nullptr);
    // The truthful liar: everything as it should be, so the refusals above are the checks'.
    SetEnvironmentVariableA("QV_TEST_WORKER_LIE", "none");
    DecoderProcess decoder(TestWorker, 5000);
    const Seen seen = See([&] { return decoder.DecodeBytes(request, sizeof(request)); });
    SetEnvironmentVariableA("QV_TEST_WORKER_LIE", nullptr);
    EXPECT_EQ(seen.error, 0u);
    EXPECT_EQ(seen.width, 64u);
    EXPECT_EQ(seen.height, 64u);
}
