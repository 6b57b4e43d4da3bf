#include "imaging/ClipboardDib.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "foundation/Check.h"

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

void WritePackedDibAsBmp(const void* block, SIZE_T blockSize, IStream* stream)
{
    CheckArg(stream != nullptr);
    const PackedDibLayout layout = MeasurePackedDib(block, blockSize);
    BYTE header[FileHeaderBytes];
    MakeBmpFileHeader(layout, header);
    CheckHr(stream->Write(header, FileHeaderBytes, nullptr));
    CheckHr(stream->Write(block, layout.dibBytes, nullptr));
}
