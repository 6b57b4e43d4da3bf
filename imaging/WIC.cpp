#include "imaging/WIC.h"
#include <wrl/client.h>
#include <climits>
#include <cstdint>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "foundation/File.h"
#include "imaging/BitmapLock.h"
#include "imaging/ComAttach.h"
#include "imaging/JpegWriter.h"
#include "imaging/PngWriter.h"

using Microsoft::WRL::ComPtr;

namespace WIC {

IWICImagingFactory* CreateImagingFactory()
{
    IWICImagingFactory* factory = nullptr;
    CheckHr(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)));
    return factory;
}

UINT GetStride(UINT width, UINT bitsPerPixel)
{
    const uint64_t stride = (uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    if (stride > UINT32_MAX) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    return static_cast<UINT>(stride);
}

UINT GetBufferSize(UINT stride, UINT height)
{
    const uint64_t size = uint64_t(stride) * height;
    if (size > UINT32_MAX || size > SIZE_MAX) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    return static_cast<UINT>(size);
}

namespace {

// The platform's description of a pixel format; an unknown format raises.
ComPtr<IWICPixelFormatInfo> FormatInfo(const WICPixelFormatGUID& format)
{
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    ComPtr<IWICComponentInfo> info;
    CheckHr(factory->CreateComponentInfo(format, &info));
    factory.Reset();
    ComPtr<IWICPixelFormatInfo> formatInfo;
    CheckHr(info.As(&formatInfo));
    return formatInfo;
}

}  // namespace

UINT GetFormatBitsPerPixel(const WICPixelFormatGUID& format)
{
    UINT bits = 0;
    CheckHr(FormatInfo(format)->GetBitsPerPixel(&bits));
    return bits;
}

bool IsIndexedFormat(const WICPixelFormatGUID& format)
{
    ComPtr<IWICPixelFormatInfo2> info;
    CheckHr(FormatInfo(format).As(&info));
    WICPixelFormatNumericRepresentation representation = WICPixelFormatNumericRepresentationUnspecified;
    CheckHr(info->GetNumericRepresentation(&representation));
    return representation == WICPixelFormatNumericRepresentationIndexed;
}

IWICPalette* CreatePalette()
{
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    IWICPalette* palette = nullptr;
    CheckHr(factory->CreatePalette(&palette));
    return palette;
}

IWICBitmap* CreateBitmapFromMemory(UINT width, UINT height, const WICPixelFormatGUID& format,
                                   const BYTE* buffer)
{
    CheckArg(width != 0 && height != 0 && buffer != nullptr);
    const UINT stride = GetStride(width, GetFormatBitsPerPixel(format));
    const UINT size = GetBufferSize(stride, height);
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    IWICBitmap* bitmap = nullptr;
    // The platform copies the buffer; it only reads it.
    CheckHr(factory->CreateBitmapFromMemory(width, height, format, stride, size,
                                            const_cast<BYTE*>(buffer), &bitmap));
    return bitmap;
}

IWICBitmap* CreateBlankBitmap(UINT width, UINT height)
{
    CheckArg(width != 0 && height != 0);
    const UINT stride = GetStride(width, GetFormatBitsPerPixel(GUID_WICPixelFormat32bppPBGRA));
    BYTE* buffer = static_cast<BYTE*>(processAllocator.allocate(GetBufferSize(stride, height), false));
    try {
        IWICBitmap* bitmap = CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA, buffer);
        processAllocator.free(buffer);
        return bitmap;
    } catch (...) {
        processAllocator.free(buffer);
        throw;
    }
}

IWICBitmap* CreateBitmap(UINT width, UINT height, const WICPixelFormatGUID& format)
{
    CheckArg(width != 0 && height != 0 && width <= INT_MAX && height <= INT_MAX);
    // Refuses sizes that do not fit in memory, as every buffer the program allocates.
    GetBufferSize(GetStride(width, GetFormatBitsPerPixel(format)), height);
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    IWICBitmap* bitmap = nullptr;
    const HRESULT hr = factory->CreateBitmap(width, height, format, WICBitmapCacheOnLoad, &bitmap);
    // No memory for the pixels fails as the program's own allocations do.
    if (hr == E_OUTOFMEMORY) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    CheckHr(hr);
    CheckArg(bitmap != nullptr);
    return bitmap;
}

IWICBitmap* CreateBitmapCopy(IWICBitmapSource* source)
{
    CheckArg(source != nullptr);
    source->AddRef();
    const BitmapSource held(source);
    const UINT width = held.GetWidth();
    const UINT height = held.GetHeight();
    const WICPixelFormatGUID format = held.GetPixelFormat();
    // The pixels go straight into the new bitmap's own memory rather than through a buffer of
    // our own first: for a screen-sized image each fresh image-sized block costs more than
    // the copy itself (the memory has to be mapped in page by page).
    ComPtr<IWICBitmap> copy;
    AttachNew(copy, CreateBitmap(width, height, format));
    {
        const BitmapLock pixels(copy.Get(), nullptr, WICBitmapLockWrite);
        CheckHr(source->CopyPixels(nullptr, pixels.Stride(), pixels.Size(), pixels.Data()));
    }
    // Indices mean nothing without their colours.
    if (IsIndexedFormat(format)) {
        ComPtr<IWICPalette> palette;
        AttachNew(palette, CreatePalette());
        CheckHr(source->CopyPalette(palette.Get()));
        CheckHr(copy->SetPalette(palette.Get()));
    }
    double dpiX = 0, dpiY = 0;
    CheckHr(source->GetResolution(&dpiX, &dpiY));
    CheckHr(copy->SetResolution(dpiX, dpiY));
    return copy.Detach();
}

namespace {

IWICFormatConverter* InitializedConverter(IWICBitmapSource* source, const WICPixelFormatGUID& format)
{
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    ComPtr<IWICFormatConverter> converter;
    CheckHr(factory->CreateFormatConverter(&converter));
    factory.Reset();
    CheckHr(converter->Initialize(source, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                  WICBitmapPaletteTypeMedianCut));
    return converter.Detach();
}

// Whether the converter can really produce pixels: some imaging implementations accept a
// conversion in Initialize that they then refuse to carry out.
bool DeliversPixels(IWICFormatConverter* converter)
{
    BYTE pixel[16];  // the widest format has 128 bits per pixel
    const WICRect first = {0, 0, 1, 1};
    return converter->CopyPixels(&first, sizeof(pixel), sizeof(pixel), pixel) != WINCODEC_ERR_UNSUPPORTEDOPERATION;
}

}  // namespace

IWICFormatConverter* CreateFormatConverter(IWICBitmapSource* source, const WICPixelFormatGUID& format)
{
    CheckArg(source != nullptr);
    ComPtr<IWICFormatConverter> converter;
    AttachNew(converter, InitializedConverter(source, format));
    WICPixelFormatGUID own;
    CheckHr(source->GetPixelFormat(&own));
    if (!IsEqualGUID(own, format) && !DeliversPixels(converter.Get())) {
        // Indexed, grey and 16-bit sources reach 32-bit BGRA everywhere; the wanted format is
        // then one step from there.
        ComPtr<IWICFormatConverter> wide;
        AttachNew(wide, InitializedConverter(source, GUID_WICPixelFormat32bppBGRA));
        AttachNew(converter, InitializedConverter(wide.Get(), format));
    }
    return converter.Detach();
}

IWICFormatConverter* ConvertPixelFormat(const BitmapSource& source, const WICPixelFormatGUID& format)
{
    ComPtr<IWICBitmapSource> queried;
    AttachNew(queried, source.QuerySource());
    CheckArg(queried != nullptr);
    WICPixelFormatGUID wanted = format;
    if (IsEqualGUID(wanted, GUID_WICPixelFormatDontCare)) {
        CheckHr(queried->GetPixelFormat(&wanted));
    }
    GetFormatBitsPerPixel(wanted);  // an unknown format fails here
    return CreateFormatConverter(queried.Get(), wanted);
}

IWICBitmapScaler* CreateScaler(IWICBitmapSource* source, UINT width, UINT height)
{
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    ComPtr<IWICBitmapScaler> scaler;
    CheckHr(factory->CreateBitmapScaler(&scaler));
    factory.Reset();
    CheckHr(scaler->Initialize(source, width, height, WICBitmapInterpolationModeFant));
    return scaler.Detach();
}

IWICBitmapClipper* CreateClipper(IWICBitmapSource* source, const WICRect& rect)
{
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    ComPtr<IWICBitmapClipper> clipper;
    CheckHr(factory->CreateBitmapClipper(&clipper));
    factory.Reset();
    CheckHr(clipper->Initialize(source, &rect));
    return clipper.Detach();
}

IWICBitmapFrameDecode* DecodeFirstFrame(const wstring& fileName)
{
    BitmapDecoder decoder;
    decoder.InitializeFromFile(fileName);
    return decoder.GetFrame(0);
}

namespace {

// Every saved image is 24-bit BGR without alpha, whatever its format in memory.
IWICFormatConverter* ConvertForFile(const BitmapSource& source)
{
    IWICFormatConverter* converter = ConvertPixelFormat(source, GUID_WICPixelFormat24bppBGR);
    CheckArg(converter != nullptr);
    return converter;
}

// One frame of the converted image into an encoder already initialised, then the commit.
void WriteConverted(BitmapEncoder& encoder, IWICBitmapSource* converted)
{
    UINT width = 0, height = 0;
    CheckHr(converted->GetSize(&width, &height));
    BitmapFrameEncode* frame = encoder.CreateNewFrame(width, height, GUID_WICPixelFormat24bppBGR);
    try {
        frame->WriteSource(converted);
    } catch (...) {
        delete frame;
        throw;
    }
    delete frame;
    encoder.Commit();
}

// Writes everything in the memory stream into the existing, empty file, each write checked.
void WriteStreamToFile(IStream* stream, const wstring& fileName)
{
    STATSTG stat = {};
    CheckHr(stream->Stat(&stat, STATFLAG_NONAME));
    HGLOBAL memory = nullptr;
    CheckHr(GetHGlobalFromStream(stream, &memory));
    File file(CheckFileHandle(
        CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(memory));
    if (bytes == nullptr && stat.cbSize.QuadPart != 0) {
        ThrowLastError();
    }
    DWORD error = ERROR_SUCCESS;
    ULONGLONG done = 0;
    while (done < stat.cbSize.QuadPart && error == ERROR_SUCCESS) {
        const ULONGLONG rest = stat.cbSize.QuadPart - done;
        const DWORD chunk = rest > (16u << 20) ? (16u << 20) : static_cast<DWORD>(rest);
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes + done, chunk, &written, nullptr)) {
            error = GetLastError();
        } else if (written != chunk) {
            error = ERROR_DISK_FULL;
        }
        done += written;
    }
    GlobalUnlock(memory);
    if (error == ERROR_SUCCESS && !CloseHandle(file.detach())) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        throw Exception(error);
    }
}

// The converted image into the file (fileName) or the stream. PNG, the format of every quick
// capture, goes through the program's own writer, which compresses on all processors at once
// and checks every write; every other container through the platform's encoder. Into a file,
// the platform's encoder writes into memory and the program writes the file: not every one of
// them passes on a write that fails (the TIFF encoder reports a file cut short on a full disk
// as a success).
// The stream a writer of the program's own writes to: the given one, or the file.
ComPtr<IStream> WriterTarget(const wstring* fileName, IStream* stream)
{
    ComPtr<IStream> target = stream;
    if (fileName != nullptr) {
        ComPtr<IWICImagingFactory> factory;
        AttachNew(factory, CreateImagingFactory());
        ComPtr<IWICStream> file;
        CheckHr(factory->CreateStream(&file));
        CheckHr(file->InitializeFromFilename(fileName->c_str(), GENERIC_WRITE));
        target = file;
    }
    return target;
}

// Whether the platform's JPEG encoder honours the quality option that BitmapEncoder sets: a
// small image written by it carries the first luminance step of that quality. Some encoders
// take the option into the bag and then write at their own default. Asked once per process.
bool JpegEncoderTakesOptions()
{
    static const bool takes = [] {
        try {
            BYTE pixels[16 * 8 * 3] = {};
            ComPtr<IWICBitmap> probe;
            AttachNew(probe, CreateBitmapFromMemory(16, 8, GUID_WICPixelFormat24bppBGR, pixels));
            ComPtr<IStream> memory;
            CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &memory));
            BitmapEncoder encoder;
            encoder.Initialize(memory.Get(), GUID_ContainerFormatJpeg);
            WriteConverted(encoder, probe.Get());
            HGLOBAL global = nullptr;
            CheckHr(GetHGlobalFromStream(memory.Get(), &global));
            STATSTG stat = {};
            CheckHr(memory->Stat(&stat, STATFLAG_NONAME));
            const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(global));
            const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
            UINT first = 0;
            // The markers up to the first quantisation table (8-bit entries, table 0).
            for (size_t at = 2; bytes != nullptr && at + 5 < size && bytes[at] == 0xFF;
                 at += 2 + ((size_t(bytes[at + 2]) << 8) | bytes[at + 3])) {
                if (bytes[at + 1] == 0xDB) {
                    first = bytes[at + 4] == 0 ? bytes[at + 5] : 0;
                    break;
                }
            }
            if (bytes != nullptr) {
                GlobalUnlock(global);
            }
            return first == JpegWriter::FirstLuminanceStep(JpegQuality);
        } catch (const Exception&) {
            return false;
        }
    }();
    return takes;
}

void EncodeConverted(const GUID& container, IWICBitmapSource* converted, const wstring* fileName, IStream* stream)
{
    if (IsEqualGUID(container, GUID_ContainerFormatPng)) {
        PngWriter::Write(converted, WriterTarget(fileName, stream).Get());
        return;
    }
    if (IsEqualGUID(container, GUID_ContainerFormatJpeg) && !JpegEncoderTakesOptions()) {
        JpegWriter::Write(converted, WriterTarget(fileName, stream).Get(), JpegQuality);
        return;
    }
    ComPtr<IStream> memory;
    if (fileName != nullptr) {
        CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &memory));
        stream = memory.Get();
    }
    BitmapEncoder encoder;
    encoder.Initialize(stream, container);
    WriteConverted(encoder, converted);
    if (fileName != nullptr) {
        WriteStreamToFile(memory.Get(), *fileName);
    }
}

// The full path of a new empty file in the folder of fileName. The name is made here rather
// than by GetTempFileNameW, whose result must fit MAX_PATH characters however long the
// folder is; a folder the system cannot take fails with its own error, leaving nothing.
wstring CreateSiblingTempFile(const wstring& fileName)
{
    DWORD length = CheckWin32(GetFullPathNameW(fileName.c_str(), 0, nullptr, nullptr));
    wstring folder;
    wchar_t* text = folder.setLength(static_cast<int>(length));
    length = CheckWin32(GetFullPathNameW(fileName.c_str(), length + 1, text, nullptr));
    int cut = static_cast<int>(length);
    while (cut > 0 && text[cut - 1] != L'\\' && text[cut - 1] != L'/') {
        --cut;
    }
    text[cut] = 0;  // the folder, ending in its separator
    // Named like the system's temporary files, qv and four hexadecimal digits, counting on
    // from a start that differs between calls past the names already taken.
    DWORD unique = GetTickCount() ^ (GetCurrentProcessId() << 4);
    for (int tries = 0; tries < 0x10000; ++tries, ++unique) {
        wchar_t name[16];
        wsprintfW(name, L"qv%04X.tmp", static_cast<unsigned>(unique & 0xFFFF));
        const wstring temp = folder + name;
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return temp;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            ThrowLastError();
        }
    }
    throw Exception(ERROR_FILE_EXISTS);
}

}  // namespace

void EncodeImage(const GUID& container, const BitmapSource& source, const wstring& fileName)
{
    ComPtr<IWICFormatConverter> converter;
    AttachNew(converter, ConvertForFile(source));
    // Written under a temporary name and moved into place only when complete: a failed encode
    // must neither leave a partial file under the user's name nor damage the file already
    // there, and a smaller image never leaves the tail of a larger one behind.
    const wstring temp = CreateSiblingTempFile(fileName);
    try {
        EncodeConverted(container, converter.Get(), &temp, nullptr);
    } catch (...) {
        // The encoder, and with it the file, is closed by now.
        DeleteFileW(temp.c_str());
        throw;
    }
    if (!MoveFileExW(temp.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        throw Exception(error);
    }
}

void EncodeImage(const GUID& container, const BitmapSource& source, IStream* stream)
{
    CheckArg(stream != nullptr);
    ComPtr<IWICFormatConverter> converter;
    AttachNew(converter, ConvertForFile(source));
    EncodeConverted(container, converter.Get(), nullptr, stream);
}

IStream* EncodeToMemory(const GUID& container, const BitmapSource& source)
{
    ComPtr<IStream> stream;
    CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    EncodeImage(container, source, stream.Get());
    return stream.Detach();
}

}  // namespace WIC
