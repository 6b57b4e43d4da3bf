#include "imaging/ClipboardDib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <shlobj.h>
#include <vector>
#include <wrl/client.h>

#include "foundation/Check.h"
#include "foundation/ComStream.h"
#include "foundation/Crc32.h"
#include "imaging/ClipboardOpen.h"
#include "imaging/ComAttach.h"
#include "imaging/PngWriter.h"
#include "imaging/WIC.h"
#include "imaging/WicCodec.h"

using Microsoft::WRL::ComPtr;

namespace {

const DWORD FileHeaderBytes = 14;
// A header at least this long carries the three colour masks itself (BITMAPV2INFOHEADER on).
const DWORD HeaderWithMasksBytes = 52;

// Byte offsets of the colour-space fields of a BITMAPV5HEADER.
const DWORD V5CsTypeOffset = 56;
const DWORD V5ProfileDataOffset = 112;
const DWORD V5ProfileSizeOffset = 116;
// The colour-space types whose profile data follows in the block ('MBED' and 'LINK').
const DWORD ProfileEmbedded = 0x4D424544;
const DWORD ProfileLinked = 0x4C494E4B;

DWORD ReadDword(const BYTE* bytes, DWORD offset)
{
    DWORD value;
    memcpy(&value, bytes + offset, sizeof value);
    return value;
}

[[noreturn]] void Malformed()
{
    throw Exception(ERROR_INVALID_PARAMETER);
}

// A size known to lie within the block; anything past it cannot be read.
DWORD Within(uint64_t bytes, SIZE_T blockSize)
{
    if (bytes > blockSize) {
        Malformed();
    }
    return static_cast<DWORD>(bytes);
}

bool IsOneOf(WORD value, std::initializer_list<WORD> allowed)
{
    for (WORD a : allowed) {
        if (value == a) {
            return true;
        }
    }
    return false;
}

}  // namespace

PackedDibLayout MeasurePackedDib(const void* block, SIZE_T blockSize)
{
    CheckArg(block != nullptr);
    if (blockSize < sizeof(BITMAPINFOHEADER)) {
        Malformed();
    }
    const BYTE* bytes = static_cast<const BYTE*>(block);
    BITMAPINFOHEADER info;
    memcpy(&info, bytes, sizeof info);
    if (info.biSize < sizeof(BITMAPINFOHEADER) || info.biSize > blockSize) {
        Malformed();
    }
    // Rows are bottom-up for a positive height and top-down for a negative one; the
    // decoder reads both, the sizes depend only on the number of rows.
    if (info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN) {
        Malformed();
    }
    const uint64_t width = static_cast<uint64_t>(info.biWidth);
    const uint64_t height =
        static_cast<uint64_t>(info.biHeight < 0 ? -static_cast<int64_t>(info.biHeight) : info.biHeight);

    bool rowsComputed = true;
    switch (info.biCompression) {
    case BI_RGB:
        if (!IsOneOf(info.biBitCount, {1, 4, 8, 16, 24, 32})) {
            Malformed();
        }
        break;
    case BI_BITFIELDS:
        if (!IsOneOf(info.biBitCount, {16, 24, 32})) {
            Malformed();
        }
        break;
    case BI_RLE8:
    case BI_RLE4:
    case BI_JPEG:
    case BI_PNG:
        // Compressed rows: only the header's image size says how many bytes they take.
        rowsComputed = false;
        break;
    default:
        Malformed();
    }

    uint64_t colorEntries = info.biClrUsed;
    if (colorEntries == 0) {
        switch (info.biBitCount) {
        case 1: colorEntries = 2; break;
        case 4: colorEntries = 16; break;
        case 8: colorEntries = 256; break;
        default: colorEntries = 0; break;
        }
    }
    const uint64_t maskBytes =
        (info.biCompression == BI_BITFIELDS && info.biSize < HeaderWithMasksBytes) ? 12 : 0;
    PackedDibLayout layout;
    layout.headerBytes = Within(uint64_t(info.biSize) + 4 * colorEntries + maskBytes, blockSize);

    uint64_t pixelBytes;
    if (rowsComputed) {
        const uint64_t rowBytes = Within((info.biBitCount * width + 31) / 32 * 4, blockSize);
        pixelBytes = rowBytes * height;  // both below 2^32: no overflow in 64 bits
    } else {
        if (info.biSizeImage == 0) {
            Malformed();
        }
        pixelBytes = info.biSizeImage;
    }
    uint64_t dibBytes = layout.headerBytes + pixelBytes;

    // A version 5 header may keep its colour profile after the pixels; it belongs to the DIB.
    if (info.biSize >= sizeof(BITMAPV5HEADER)) {
        const DWORD csType = ReadDword(bytes, V5CsTypeOffset);
        const DWORD profileSize = ReadDword(bytes, V5ProfileSizeOffset);
        if ((csType == ProfileEmbedded || csType == ProfileLinked) && profileSize != 0) {
            const uint64_t profileEnd = uint64_t(ReadDword(bytes, V5ProfileDataOffset)) + profileSize;
            if (profileEnd > dibBytes) {
                dibBytes = profileEnd;
            }
        }
    }
    layout.dibBytes = Within(dibBytes, blockSize);
    if (uint64_t(layout.dibBytes) + FileHeaderBytes > 0xFFFFFFFFull) {
        Malformed();
    }
    return layout;
}

void MakeBmpFileHeader(const PackedDibLayout& layout, BYTE header[14])
{
    const WORD signature = 0x4D42;
    const DWORD fileSize = FileHeaderBytes + layout.dibBytes;
    const DWORD reserved = 0;
    const DWORD pixelOffset = FileHeaderBytes + layout.headerBytes;
    memcpy(header, &signature, 2);
    memcpy(header + 2, &fileSize, 4);
    memcpy(header + 6, &reserved, 4);
    memcpy(header + 10, &pixelOffset, 4);
}

void WritePackedDibAsBmp(const void* block, SIZE_T blockSize, OutputStream& stream)
{
    const PackedDibLayout layout = MeasurePackedDib(block, blockSize);
    BYTE header[FileHeaderBytes];
    MakeBmpFileHeader(layout, header);
    stream.write(header, FileHeaderBytes);
    stream.write(block, layout.dibBytes);
}

namespace {

// Frees a global block unless it was handed on.
class GlobalBlock {
public:
    explicit GlobalBlock(HGLOBAL handle) : handle(handle) {}
    ~GlobalBlock()
    {
        if (handle) {
            GlobalFree(handle);
        }
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    HGLOBAL release()
    {
        HGLOBAL h = handle;
        handle = nullptr;
        return h;
    }
    HGLOBAL handle;
};

// Keeps a global block locked for the lifetime of the object.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL handle) : handle(handle), data(GlobalLock(handle)) {}
    ~GlobalLockScope()
    {
        if (data) {
            GlobalUnlock(handle);
        }
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    HGLOBAL handle;
    void* data;
};

// Closes the clipboard when the scope ends.
class ClipboardScope {
public:
    explicit ClipboardScope(HWND owner) : open(OpenClipboardWithRetry(owner)) {}
    ~ClipboardScope()
    {
        if (open) {
            CloseClipboard();
        }
    }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    bool open;
};

}  // namespace

namespace {

// The stream's bytes from offset to its end in a new movable global block. The caller keeps
// its reference to the stream.
HGLOBAL CopyStreamToGlobal(IStream* stream, DWORD offset)
{
    CheckArg(stream != nullptr);
    stream->AddRef();
    InputComStream input(stream);
    const DWORD size = static_cast<DWORD>(input.seek(0, STREAM_SEEK_END));
    CheckArg(size > offset);
    input.seek(offset, STREAM_SEEK_SET);
    const DWORD bytes = size - offset;

    GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes));
    if (block.handle == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    {
        GlobalLockScope lock(block.handle);
        if (lock.data == nullptr) {
            ThrowLastError();
        }
        bool eof = false;
        input.read(lock.data, bytes, eof);
    }
    return block.release();
}

}  // namespace

namespace {

// A new movable global block of the given size; none raises Exception 8.
HGLOBAL AllocateBlock(uint64_t bytes)
{
    if (bytes > 0xFFFFFFF0ull) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(bytes));
    if (block == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    return block;
}

// Four pixels of 32 bits to twelve bytes of their colours, the fourth byte of each dropped.
void PackFourPixels(const UINT32* from, UINT32* to)
{
    to[0] = (from[0] & 0xFFFFFF) | (from[1] << 24);
    to[1] = ((from[1] >> 8) & 0xFFFF) | (from[2] << 16);
    to[2] = ((from[2] >> 16) & 0xFF) | (from[3] << 8);
}

// One row of 32-bit pixels to 24-bit ones.
void PackRow(const BYTE* from, BYTE* to, UINT width)
{
    UINT x = 0;
    for (; x + 4 <= width; x += 4) {
        UINT32 in[4];
        UINT32 out[3];
        memcpy(in, from + size_t(x) * 4, sizeof in);
        PackFourPixels(in, out);
        memcpy(to + size_t(x) * 3, out, sizeof out);
    }
    for (; x < width; ++x) {
        memcpy(to + size_t(x) * 3, from + size_t(x) * 4, 3);
    }
}

}  // namespace

HGLOBAL MakeClipboardDib(IWICBitmapSource* image)
{
    CheckArg(image != nullptr);
    WICPixelFormatGUID format = {};
    CheckHr(image->GetPixelFormat(&format));
    const bool alpha32 = IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA) ||
                         IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA);
    const bool rgb32 = IsEqualGUID(format, GUID_WICPixelFormat32bppBGR);
    const bool rgb24 = IsEqualGUID(format, GUID_WICPixelFormat24bppBGR);
    if (!alpha32 && !rgb32 && !rgb24) {
        // Indexed, grey and the rarer formats: the BMP encoder knows their DIBs.
        image->AddRef();
        const WIC::BitmapSource held(image);
        ComPtr<IStream> bmp;
        AttachNew(bmp, held.EncodeBmpToStream());
        return CopyStreamToGlobal(bmp.Get(), FileHeaderBytes);
    }
    UINT width = 0, height = 0;
    CheckHr(image->GetSize(&width, &height));
    CheckArg(width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF);
    const UINT sourceBytes = rgb24 ? 3 : 4;
    const WORD bitCount = rgb32 ? 32 : 24;
    const uint64_t sourceStride = (uint64_t(width) * sourceBytes + 3) / 4 * 4;
    const uint64_t rowBytes = (uint64_t(width) * bitCount + 31) / 32 * 4;
    const uint64_t pixelBytes = rowBytes * height;
    if (sourceStride > 0x7FFFFFFF || pixelBytes > 0xFFFFFFFFull - sizeof(BITMAPINFOHEADER)) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }

    GlobalBlock block(AllocateBlock(sizeof(BITMAPINFOHEADER) + pixelBytes));
    {
        GlobalLockScope lock(block.handle);
        if (lock.data == nullptr) {
            ThrowLastError();
        }
        BYTE* bytes = static_cast<BYTE*>(lock.data);
        BITMAPINFOHEADER header = {};
        header.biSize = sizeof header;
        header.biWidth = static_cast<LONG>(width);
        header.biHeight = static_cast<LONG>(height);  // bottom-up, as every reader takes
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(pixelBytes);
        memcpy(bytes, &header, sizeof header);
        BYTE* rows = bytes + sizeof header;

        // Read in bands of rows small enough to stay in the cache while they are turned into
        // the DIB's rows, last row first.
        const UINT bandRows = static_cast<UINT>(std::max<uint64_t>(1, (256 * 1024) / sourceStride));
        std::vector<BYTE> band(static_cast<size_t>(sourceStride) * std::min(bandRows, height));
        const size_t used = size_t(width) * (bitCount / 8);
        for (UINT top = 0; top < height; top += bandRows) {
            const UINT count = std::min(bandRows, height - top);
            const WICRect rect = {0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(count)};
            CheckHr(image->CopyPixels(&rect, static_cast<UINT>(sourceStride), static_cast<UINT>(sourceStride) * count,
                                      band.data()));
            for (UINT i = 0; i < count; ++i) {
                const BYTE* from = band.data() + size_t(i) * static_cast<size_t>(sourceStride);
                BYTE* to = rows + size_t(height - 1 - (top + i)) * static_cast<size_t>(rowBytes);
                if (alpha32) {
                    PackRow(from, to, width);
                } else {
                    memcpy(to, from, used);
                }
                memset(to + used, 0, static_cast<size_t>(rowBytes) - used);
            }
        }
    }
    return block.release();
}

namespace {

// A 24bppBGR view of a 32-bit image: each pixel's colour bytes with its fourth byte dropped,
// what the platform's converter gives for it (the DIB's rows are the same bytes), read in
// bands and packed as they are asked for. For one reader at a time.
class ColourBytes : public IWICBitmapSource {
public:
    explicit ColourBytes(IWICBitmapSource* image) : image(image) {}
    ColourBytes(const ColourBytes&) = delete;
    ColourBytes& operator=(const ColourBytes&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWICBitmapSource)) {
            *object = static_cast<IWICBitmapSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of its one user, who outlasts every reference it hands out.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override { return image->GetSize(width, height); }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override
    {
        if (format == nullptr) {
            return E_INVALIDARG;
        }
        *format = GUID_WICPixelFormat24bppBGR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) override
    {
        return image->GetResolution(dpiX, dpiY);
    }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override
    {
        UINT width = 0, height = 0;
        HRESULT hr = image->GetSize(&width, &height);
        if (FAILED(hr)) {
            return hr;
        }
        WICRect area = {0, 0, INT(width), INT(height)};
        if (rect != nullptr) {
            area = *rect;
        }
        if (buffer == nullptr || area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 ||
            uint64_t(area.X) + UINT(area.Width) > width || uint64_t(area.Y) + UINT(area.Height) > height ||
            stride < uint64_t(area.Width) * 3 || uint64_t(stride) * (UINT(area.Height) - 1) + uint64_t(area.Width) * 3 > size) {
            return E_INVALIDARG;
        }
        try {
            const UINT rowBytes = UINT(area.Width) * 4;
            const UINT bandRows = std::max<UINT>(1, (256 * 1024) / rowBytes);
            band.resize(size_t(rowBytes) * std::min<UINT>(bandRows, UINT(area.Height)));
            for (UINT done = 0; done < UINT(area.Height);) {
                const UINT rows = std::min<UINT>(bandRows, UINT(area.Height) - done);
                const WICRect part = {area.X, area.Y + INT(done), area.Width, INT(rows)};
                hr = image->CopyPixels(&part, rowBytes, rowBytes * rows, band.data());
                if (FAILED(hr)) {
                    return hr;
                }
                for (UINT i = 0; i < rows; ++i) {
                    PackRow(band.data() + size_t(i) * rowBytes, buffer + size_t(done + i) * stride, UINT(area.Width));
                }
                done += rows;
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    IWICBitmapSource* image;
    std::vector<BYTE> band;
};

}  // namespace

HGLOBAL MakeClipboardPng(IWICBitmapSource* image)
{
    CheckArg(image != nullptr);
    WICPixelFormatGUID format = {};
    CheckHr(image->GetPixelFormat(&format));
    // Written straight into the block the clipboard takes (the stream, released first, leaves
    // it to the holder).
    GlobalBlock block(nullptr);
    ComPtr<IStream> png;
    CheckHr(CreateStreamOnHGlobal(nullptr, FALSE, &png));
    CheckHr(GetHGlobalFromStream(png.Get(), &block.handle));
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA) || IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
        // The same bytes as the platform's converter to 24-bit BGR gives, in a fraction of
        // its time.
        ColourBytes colours(image);
        PngWriter::Write(&colours, png.Get());
    } else {
        image->AddRef();
        const WIC::BitmapSource held(image);
        WIC::EncodeImage(GUID_ContainerFormatPng, held, png.Get());
    }
    STATSTG stat = {};
    CheckHr(png->Stat(&stat, STATFLAG_NONAME));
    png.Reset();
    // The stream grows its block ahead of the data: cut to the file.
    HGLOBAL cut = GlobalReAlloc(block.handle, static_cast<SIZE_T>(stat.cbSize.QuadPart), GMEM_MOVEABLE);
    if (cut == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    block.handle = cut;
    return block.release();
}

namespace {

// Puts one format on the clipboard, which is open and emptied: the block, which it takes on
// success, or with delayed nothing, listing the format for its owner to render on request.
bool SetFormat(UINT format, GlobalBlock& block, bool delayed)
{
    if (!delayed) {
        if (SetClipboardData(format, block.handle) == nullptr) {
            return false;
        }
        block.release();  // the clipboard owns it now
        return true;
    }
    // A format listed for rendering later gives no handle back, set or not: only the
    // thread's error tells.
    SetLastError(ERROR_SUCCESS);
    SetClipboardData(format, nullptr);
    return GetLastError() == ERROR_SUCCESS;
}

// Empties the clipboard and sets the DIB and, when there is one, the PNG block; a null block
// whose format is delayed is listed for rendering on request instead. Takes over both blocks:
// the clipboard's on success, freed on failure, when the clipboard holds neither format.
void SetBlocks(HGLOBAL dibHandle, HGLOBAL pngHandle, bool delayDib, bool delayPng, HWND owner)
{
    GlobalBlock dib(dibHandle);
    GlobalBlock png(pngHandle);
    delayDib = delayDib && dib.handle == nullptr;
    delayPng = delayPng && png.handle == nullptr;
    CheckArg(dib.handle != nullptr || delayDib);
    const bool withPng = png.handle != nullptr || delayPng;
    const UINT pngFormat = withPng ? PngClipboardFormat() : 0;

    DWORD error = ERROR_SUCCESS;
    {
        // Both formats go on within one open, so no program sees the one without the other.
        ClipboardScope clipboard(owner);
        if (!clipboard.open) {
            error = DWORD(CLIPBRD_E_CANT_OPEN);
        } else if (!EmptyClipboard() || !SetFormat(CF_DIB, dib, delayDib)) {
            error = GetLastError();
        } else if (withPng && !SetFormat(pngFormat, png, delayPng)) {
            error = GetLastError();
            EmptyClipboard();  // no copy in one format only; the system frees the DIB
        }
    }
    if (error != ERROR_SUCCESS || dib.handle != nullptr || png.handle != nullptr) {
        throw Exception(error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION);
    }
}

}  // namespace

void PutBlocksOnClipboard(HGLOBAL dib, HGLOBAL png, HWND owner)
{
    SetBlocks(dib, png, false, png == nullptr, owner);
}

void ListImageOnClipboard(HWND owner)
{
    CheckArg(owner != nullptr);
    SetBlocks(nullptr, nullptr, true, true, owner);
}

void PutImageOnClipboard(IWICBitmapSource* image)
{
    // The PNG first: its encoder's working memory is given back before the DIB takes its own.
    GlobalBlock png(MakeClipboardPng(image));
    GlobalBlock dib(MakeClipboardDib(image));
    SetBlocks(dib.release(), png.release(), false, false, nullptr);
}

void PutDibOnClipboard(IStream* stream, HWND owner)
{
    PutImageOnClipboard(stream, nullptr, owner);
}

void PutImageOnClipboard(IStream* bmpStream, IStream* pngStream, HWND owner)
{
    GlobalBlock dib(CopyStreamToGlobal(bmpStream, FileHeaderBytes));
    GlobalBlock png(pngStream != nullptr ? CopyStreamToGlobal(pngStream, 0) : nullptr);
    SetBlocks(dib.release(), png.release(), false, false, owner);
}

UINT PngClipboardFormat()
{
    return CheckWin32(RegisterClipboardFormatW(L"PNG"));
}

namespace {

// Opens the clipboard and gives the block of the format that choose names (asked while the
// clipboard is open) to write, locked, with its size; the
// block's own size is the only bound its contents are trusted within. A new memory stream with
// what write put there, or null when the format is listed but not given: its owner could not
// render it (gone, or the listing is stale), and there is no image to paste, which is not an
// undecodable one.
template <typename Choose, typename Write>
IStream* ReadClipboardBlock(HWND owner, Choose choose, Write write)
{
    OutputComStream output;
    output.create();
    {
        ClipboardScope clipboard(owner);
        if (!clipboard.open) {
            // Held by another program past the retries: said as such, not as an undecodable
            // empty image.
            throw Exception(DWORD(CLIPBRD_E_CANT_OPEN));
        }
        HANDLE data = GetClipboardData(choose());
        if (data == nullptr) {
            return nullptr;
        }
        GlobalLockScope lock(data);
        if (lock.data == nullptr) {
            throw Exception(ERROR_INVALID_PARAMETER);
        }
        write(static_cast<const BYTE*>(lock.data), GlobalSize(data), output);
    }
    return output.detach();
}

[[noreturn]] void BadPng()
{
    throw Exception(ERROR_INVALID_DATA);
}

DWORD BigEndian32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
}

}  // namespace

SIZE_T MeasurePngFile(const void* block, SIZE_T blockSize)
{
    CheckArg(block != nullptr);
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const BYTE* bytes = static_cast<const BYTE*>(block);
    if (blockSize < 8 || memcmp(bytes, signature, 8) != 0) {
        BadPng();
    }
    SIZE_T at = 8;
    for (bool first = true;; first = false) {
        // Length, type, data, CRC of type and data.
        if (blockSize - at < 12) {
            BadPng();
        }
        const DWORD length = BigEndian32(bytes + at);
        if (length > 0x7FFFFFFF || length > blockSize - at - 12) {
            BadPng();
        }
        const BYTE* type = bytes + at + 4;
        if (first && (memcmp(type, "IHDR", 4) != 0 || length != 13)) {
            BadPng();
        }
        if (Crc32(0, type, 4 + SIZE_T(length)) != BigEndian32(type + 4 + length)) {
            BadPng();
        }
        at += 12 + SIZE_T(length);
        if (memcmp(type, "IEND", 4) == 0) {
            return at;
        }
    }
}

bool ClipboardHasImage()
{
    for (UINT format : {PngClipboardFormat(), UINT(CF_DIBV5), UINT(CF_DIB), UINT(CF_HDROP)}) {
        if (IsClipboardFormatAvailable(format)) {
            return true;
        }
    }
    return false;
}

IStream* ReadClipboardPng(HWND owner)
{
    const UINT format = PngClipboardFormat();
    if (!IsClipboardFormatAvailable(format)) {
        return nullptr;
    }
    return ReadClipboardBlock(owner, [=] { return format; }, [](const BYTE* block, SIZE_T size, OutputStream& output) {
        // Only the file: a block may be larger than what was put in it.
        output.write(block, static_cast<DWORD>(MeasurePngFile(block, size)));
    });
}

namespace {

// Of CF_DIBV5 and CF_DIB, the one the clipboard's owner put there (the clipboard is open). The
// system makes each from the other, lists what it makes after what was put, and under Wine
// makes them wrongly (a version 5 header from an indexed DIB, a DIB from a version 5 header
// with alpha). The version 5 header wins where the listing says nothing.
UINT OwnDibFormat()
{
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (format == CF_DIBV5 || format == CF_DIB) {
            return format;
        }
    }
    return IsClipboardFormatAvailable(CF_DIBV5) ? UINT(CF_DIBV5) : UINT(CF_DIB);
}

}  // namespace

IStream* ReadClipboardDib(HWND owner)
{
    if (!IsClipboardFormatAvailable(CF_DIBV5) && !IsClipboardFormatAvailable(CF_DIB)) {
        return nullptr;
    }
    return ReadClipboardBlock(owner, OwnDibFormat, [](const BYTE* block, SIZE_T size, OutputStream& output) {
        WritePackedDibAsBmp(block, size, output);
    });
}

wstring ReadClipboardFile(HWND owner)
{
    wstring path;
    if (!IsClipboardFormatAvailable(CF_HDROP)) {
        return path;
    }
    ComPtr<IStream> unused;
    AttachNew(unused, ReadClipboardBlock(owner, [] { return UINT(CF_HDROP); }, [&](const BYTE* block, SIZE_T size, OutputStream&) {
        // DROPFILES: the offset of the names, a point, two flags (the second: UTF-16 names);
        // then names each ended by a zero, the list by another.
        DROPFILES files;
        if (size < sizeof files) {
            throw Exception(ERROR_INVALID_DATA);
        }
        memcpy(&files, block, sizeof files);
        if (files.pFiles < sizeof files || files.pFiles >= size) {
            throw Exception(ERROR_INVALID_DATA);
        }
        const BYTE* names = block + files.pFiles;
        const SIZE_T left = size - files.pFiles;
        if (files.fWide) {
            const SIZE_T units = left / sizeof(wchar_t);
            SIZE_T length = 0;
            while (length < units && reinterpret_cast<const wchar_t*>(names)[length] != 0) {
                ++length;
            }
            if (length == units || length > 0x7FFFFFFE) {
                throw Exception(ERROR_INVALID_DATA);  // no end within the block
            }
            if (length != 0) {
                memcpy(path.setLength(int(length)), names, length * sizeof(wchar_t));
            }
        } else {
            SIZE_T length = 0;
            while (length < left && names[length] != 0) {
                ++length;
            }
            if (length == left || length > 0x7FFFFFFE) {
                throw Exception(ERROR_INVALID_DATA);
            }
            if (length != 0) {
                const int units = CheckWin32(MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(names),
                                                                 int(length), nullptr, 0));
                MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(names), int(length),
                                    path.setLength(units), units);
            }
        }
    }));
    return path;
}

IWICBitmapSource* DecodeClipboardDib(HWND owner)
{
    IStream* stream = ReadClipboardDib(owner);
    if (stream == nullptr) {
        return nullptr;
    }
    InputComStream held(stream);  // releases this function's reference on every path
    WIC::BitmapDecoder decoder;
    decoder.InitializeFromStream(stream);
    if (decoder.IsEmpty()) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    return decoder.GetFrame(0);
}
