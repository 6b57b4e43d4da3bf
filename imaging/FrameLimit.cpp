#include "imaging/FrameLimit.h"

#include <wrl/client.h>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/Check.h"
#include "imaging/WIC.h"

bool FitsFrameLimit(UINT64 width, UINT64 height, UINT bitsPerPixel)
{
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) {
        return false;
    }
    const UINT64 bits = bitsPerPixel > 32 ? bitsPerPixel : 32;
    // Both sides and the depth below 2^32: no overflow in 64 bits for a row, and a row over
    // the limit ends the check before the product.
    const UINT64 stride = (width * bits + 31) / 32 * 4;
    return stride <= MaxFrameBytes && stride * height <= MaxFrameBytes;
}

void CheckFrameSize(UINT64 width, UINT64 height, UINT bitsPerPixel)
{
    CheckArg(width != 0 && height != 0);
    if (!FitsFrameLimit(width, height, bitsPerPixel)) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
}

void CheckFrameSize(IWICBitmapSource* frame)
{
    CheckArg(frame != nullptr);
    UINT width = 0, height = 0;
    CheckHr(frame->GetSize(&width, &height));
    WICPixelFormatGUID format;
    CheckHr(frame->GetPixelFormat(&format));
    CheckFrameSize(width, height, WIC::GetFormatBitsPerPixel(format));
}

namespace {

UINT32 BigEndian32(const BYTE* p)
{
    return (UINT32(p[0]) << 24) | (UINT32(p[1]) << 16) | (UINT32(p[2]) << 8) | p[3];
}

UINT BigEndian16(const BYTE* p)
{
    return (UINT(p[0]) << 8) | p[1];
}

UINT32 LittleEndian32(const BYTE* p)
{
    return UINT32(p[0]) | (UINT32(p[1]) << 8) | (UINT32(p[2]) << 16) | (UINT32(p[3]) << 24);
}

UINT LittleEndian16(const BYTE* p)
{
    return UINT(p[0]) | (UINT(p[1]) << 8);
}

[[noreturn]] void Invalid()
{
    throw Exception(ERROR_INVALID_DATA);
}

void CheckPngHeader(const BYTE* bytes, size_t size)
{
    // The signature, then the IHDR chunk: length, type, width, height, depth, colour type.
    if (size < 26 || memcmp(bytes + 12, "IHDR", 4) != 0) {
        return;
    }
    UINT channels;
    switch (bytes[25]) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return;
    }
    CheckFrameSize(BigEndian32(bytes + 16), BigEndian32(bytes + 20), channels * bytes[24]);
}

void CheckBmpHeader(const BYTE* bytes, size_t size)
{
    if (size < 18) {
        return;
    }
    if (LittleEndian32(bytes + 10) >= size) {
        Invalid();  // no pixels in the file at all
    }
    const UINT32 headerSize = LittleEndian32(bytes + 14);
    if (headerSize == 12 && size >= 26) {
        // The old core header: 16-bit sides.
        CheckFrameSize(LittleEndian16(bytes + 18), LittleEndian16(bytes + 20), LittleEndian16(bytes + 24));
    } else if (headerSize >= 40 && size >= 30) {
        const INT32 width = static_cast<INT32>(LittleEndian32(bytes + 18));
        const INT32 height = static_cast<INT32>(LittleEndian32(bytes + 22));
        if (width <= 0 || height == 0 || height == INT32_MIN) {
            Invalid();
        }
        CheckFrameSize(UINT64(width), UINT64(height < 0 ? -INT64(height) : height), LittleEndian16(bytes + 28));
    }
}

void CheckJpegHeader(const BYTE* bytes, size_t size)
{
    // Markers up to the first frame header or the start of the scan.
    size_t at = 2;
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF) {
            return;
        }
        const BYTE marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;  // no length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return;
        }
        const size_t length = BigEndian16(bytes + at + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 10 <= size) {
                // Precision, height, width, components; a height of 0 comes later in the scan.
                const UINT height = BigEndian16(bytes + at + 5);
                const UINT width = BigEndian16(bytes + at + 7);
                if (height != 0) {
                    CheckFrameSize(width, height, UINT(bytes[at + 4]) * bytes[at + 9]);
                }
            }
            return;
        }
        at += 2 + length;
    }
}

// An icon or cursor file: a directory of entries, each a PNG file or a DIB without its file
// header whose height counts the colour rows and the mask rows. Every entry is checked, not
// only the first, since the decoder reads the directory's entries as it pleases.
void CheckIconDirectory(const BYTE* bytes, size_t size)
{
    const size_t count = LittleEndian16(bytes + 4);
    if (6 + 16 * count > size) {
        Invalid();  // the directory itself is cut off
    }
    for (size_t i = 0; i < count; ++i) {
        const BYTE* entry = bytes + 6 + 16 * i;
        const UINT32 offset = LittleEndian32(entry + 12);
        if (offset >= size) {
            continue;  // nothing there to decode: the decoder refuses it
        }
        const BYTE* image = bytes + offset;
        const size_t left = size - offset;
        static const BYTE png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (left >= 8 && memcmp(image, png, 8) == 0) {
            CheckPngHeader(image, left);
        } else if (left >= 12 && LittleEndian32(image) == 12) {
            CheckFrameSize(LittleEndian16(image + 4), std::max(1u, LittleEndian16(image + 6) / 2),
                           LittleEndian16(image + 10));
        } else if (left >= 16 && LittleEndian32(image) >= 40) {
            const INT32 width = static_cast<INT32>(LittleEndian32(image + 4));
            const INT32 height = static_cast<INT32>(LittleEndian32(image + 8));
            if (width <= 0 || height == 0 || height == INT32_MIN) {
                Invalid();
            }
            const UINT64 rows = UINT64(height < 0 ? -INT64(height) : height) / 2;
            CheckFrameSize(UINT64(width), std::max<UINT64>(1, rows), LittleEndian16(image + 14));
        }
    }
}

// A DDS texture: the magic, then a header whose height and width lie at 12 and 16. Its
// first frame (the largest mipmap) is decoded into 32 bits per pixel or more.
void CheckDdsHeader(const BYTE* bytes, size_t size)
{
    if (size < 20) {
        return;
    }
    CheckFrameSize(LittleEndian32(bytes + 16), LittleEndian32(bytes + 12), 32);
}

}  // namespace

void CheckFileHeader(const BYTE* bytes, size_t size)
{
    if (bytes == nullptr) {
        return;
    }
    static const BYTE png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && memcmp(bytes, png, 8) == 0) {
        CheckPngHeader(bytes, size);
    } else if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        CheckBmpHeader(bytes, size);
    } else if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        CheckJpegHeader(bytes, size);
    } else if (size >= 6 && LittleEndian16(bytes) == 0 && (LittleEndian16(bytes + 2) == 1 || LittleEndian16(bytes + 2) == 2)) {
        CheckIconDirectory(bytes, size);
    } else if (size >= 4 && memcmp(bytes, "DDS ", 4) == 0) {
        CheckDdsHeader(bytes, size);
    }
}
