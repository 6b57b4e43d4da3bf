#include "imaging/JpegWriter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/Check.h"

namespace JpegWriter {

namespace {

// The position in natural (row-major) order of each coefficient in zig-zag order.
const BYTE zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example tables of the JPEG standard, natural order.
const BYTE luminanceTable[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                 14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                 18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const BYTE chrominanceTable[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                   24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                   99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                   99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard's Huffman tables: code counts per length 1-16, then the values.
const BYTE dcLuminanceBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const BYTE dcChrominanceBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const BYTE dcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const BYTE acLuminanceBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
const BYTE acLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
    0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA};
const BYTE acChrominanceBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const BYTE acChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1,
    0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
    0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
    0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA};

// A Huffman table as codes and lengths per value.
struct HuffmanCodes {
    WORD code[256] = {};
    BYTE length[256] = {};
};

HuffmanCodes MakeCodes(const BYTE bits[16], const BYTE* values)
{
    HuffmanCodes codes;
    WORD code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < bits[length - 1]; ++i, ++k) {
            codes.code[values[k]] = code++;
            codes.length[values[k]] = BYTE(length);
        }
        code <<= 1;
    }
    return codes;
}

int Scale(float quality)
{
    int q = static_cast<int>(std::lround(std::min(1.0f, std::max(0.0f, quality)) * 100.0f));
    q = std::max(1, q);
    return q < 50 ? 5000 / q : 200 - 2 * q;
}

void ScaleTable(const BYTE standard[64], int scale, BYTE out[64])
{
    for (int i = 0; i < 64; ++i) {
        out[i] = BYTE(std::min(255, std::max(1, (standard[i] * scale + 50) / 100)));
    }
}

class Output {
public:
    void Byte(BYTE b) { bytes.push_back(b); }
    void Word(UINT w)
    {
        Byte(BYTE(w >> 8));
        Byte(BYTE(w));
    }
    void Bytes(const BYTE* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    // Entropy-coded bits, most significant first, a zero byte after every 0xFF.
    void Bits(UINT value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            accumulator = BYTE((accumulator << 1) | ((value >> i) & 1));
            if (++filled == 8) {
                Byte(accumulator);
                if (accumulator == 0xFF) {
                    Byte(0);
                }
                accumulator = 0;
                filled = 0;
            }
        }
    }
    void FlushBits()
    {
        if (filled != 0) {
            Bits(0x7F, 8 - filled);  // padded with ones
        }
    }
    std::vector<BYTE> bytes;

private:
    BYTE accumulator = 0;
    int filled = 0;
};

void WriteHuffmanTable(Output& out, BYTE id, const BYTE bits[16], const BYTE* values)
{
    int count = 0;
    for (int i = 0; i < 16; ++i) {
        count += bits[i];
    }
    out.Word(0xFFC4);
    out.Word(2 + 1 + 16 + count);
    out.Byte(id);
    out.Bytes(bits, 16);
    out.Bytes(values, count);
}

// The number of bits of a coefficient's magnitude, and its bits as the standard codes them.
int Category(int value)
{
    int magnitude = value < 0 ? -value : value;
    int bits = 0;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

UINT ValueBits(int value, int category)
{
    return value < 0 ? UINT(value + (1 << category) - 1) : UINT(value);
}

class BlockCoder {
public:
    BlockCoder()
    {
        for (int u = 0; u < 8; ++u) {
            for (int x = 0; x < 8; ++x) {
                cosines[u][x] = float((u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16));
            }
        }
    }

    // One 8 x 8 block of samples (level-shifted) into the output, its DC as a difference.
    void Encode(const float samples[64], const BYTE table[64], const HuffmanCodes& dc, const HuffmanCodes& ac,
                int& previousDc, Output& out) const
    {
        float rows[64];
        for (int y = 0; y < 8; ++y) {
            for (int u = 0; u < 8; ++u) {
                float sum = 0;
                for (int x = 0; x < 8; ++x) {
                    sum += cosines[u][x] * samples[y * 8 + x];
                }
                rows[y * 8 + u] = sum;
            }
        }
        int quantized[64];
        for (int u = 0; u < 8; ++u) {
            for (int v = 0; v < 8; ++v) {
                float sum = 0;
                for (int y = 0; y < 8; ++y) {
                    sum += cosines[v][y] * rows[y * 8 + u];
                }
                quantized[v * 8 + u] = static_cast<int>(std::lround(sum / table[v * 8 + u]));
            }
        }
        const int diff = quantized[0] - previousDc;
        previousDc = quantized[0];
        const int category = Category(diff);
        out.Bits(dc.code[category], dc.length[category]);
        out.Bits(ValueBits(diff, category), category);
        int run = 0;
        for (int i = 1; i < 64; ++i) {
            const int value = quantized[zigzag[i]];
            if (value == 0) {
                ++run;
                continue;
            }
            while (run > 15) {
                out.Bits(ac.code[0xF0], ac.length[0xF0]);
                run -= 16;
            }
            const int c = Category(value);
            const int symbol = (run << 4) | c;
            out.Bits(ac.code[symbol], ac.length[symbol]);
            out.Bits(ValueBits(value, c), c);
            run = 0;
        }
        if (run != 0) {
            out.Bits(ac.code[0x00], ac.length[0x00]);
        }
    }

private:
    float cosines[8][8];
};

}  // namespace

UINT FirstLuminanceStep(float quality)
{
    BYTE table[64];
    ScaleTable(luminanceTable, Scale(quality), table);
    return table[0];
}

void Write(IWICBitmapSource* source, IStream* stream, float quality)
{
    CheckArg(source != nullptr && stream != nullptr);
    WICPixelFormatGUID format;
    CheckHr(source->GetPixelFormat(&format));
    CheckArg(IsEqualGUID(format, GUID_WICPixelFormat24bppBGR));
    UINT width = 0, height = 0;
    CheckHr(source->GetSize(&width, &height));
    CheckArg(width != 0 && height != 0 && width <= 65535 && height <= 65535);
    double dpiX = 96, dpiY = 96;
    CheckHr(source->GetResolution(&dpiX, &dpiY));

    BYTE luminance[64], chrominance[64];
    const int scale = Scale(quality);
    ScaleTable(luminanceTable, scale, luminance);
    ScaleTable(chrominanceTable, scale, chrominance);
    const HuffmanCodes dcY = MakeCodes(dcLuminanceBits, dcValues);
    const HuffmanCodes dcC = MakeCodes(dcChrominanceBits, dcValues);
    const HuffmanCodes acY = MakeCodes(acLuminanceBits, acLuminanceValues);
    const HuffmanCodes acC = MakeCodes(acChrominanceBits, acChrominanceValues);

    Output out;
    try {
        out.Word(0xFFD8);
        // JFIF 1.01, density in dots per inch.
        const auto density = [](double dpi) { return UINT(std::min(65535.0, std::max(1.0, std::floor(dpi + 0.5)))); };
        out.Word(0xFFE0);
        out.Word(16);
        out.Bytes(reinterpret_cast<const BYTE*>("JFIF"), 5);
        out.Word(0x0101);
        out.Byte(1);
        out.Word(density(dpiX));
        out.Word(density(dpiY));
        out.Word(0);
        for (int t = 0; t < 2; ++t) {
            const BYTE* table = t == 0 ? luminance : chrominance;
            out.Word(0xFFDB);
            out.Word(2 + 65);
            out.Byte(BYTE(t));
            for (int i = 0; i < 64; ++i) {
                out.Byte(table[zigzag[i]]);
            }
        }
        out.Word(0xFFC0);
        out.Word(8 + 3 * 3);
        out.Byte(8);
        out.Word(height);
        out.Word(width);
        out.Byte(3);
        for (BYTE c = 1; c <= 3; ++c) {
            out.Byte(c);
            out.Byte(0x11);  // every component at full resolution
            out.Byte(c == 1 ? 0 : 1);
        }
        WriteHuffmanTable(out, 0x00, dcLuminanceBits, dcValues);
        WriteHuffmanTable(out, 0x10, acLuminanceBits, acLuminanceValues);
        WriteHuffmanTable(out, 0x01, dcChrominanceBits, dcValues);
        WriteHuffmanTable(out, 0x11, acChrominanceBits, acChrominanceValues);
        out.Word(0xFFDA);
        out.Word(6 + 2 * 3);
        out.Byte(3);
        for (BYTE c = 1; c <= 3; ++c) {
            out.Byte(c);
            out.Byte(c == 1 ? 0x00 : 0x11);
        }
        out.Byte(0);
        out.Byte(63);
        out.Byte(0);

        // Eight rows at a time; the last block row and column repeat the image's edge.
        const UINT stride = (width * 24 + 31) / 32 * 4;
        std::vector<BYTE> strip(size_t(stride) * 8);
        const BlockCoder coder;
        int previous[3] = {0, 0, 0};
        float blocks[3][64];
        for (UINT top = 0; top < height; top += 8) {
            const UINT rows = std::min(8u, height - top);
            WICRect rect = {0, INT(top), INT(width), INT(rows)};
            CheckHr(source->CopyPixels(&rect, stride, stride * rows, strip.data()));
            for (UINT left = 0; left < width; left += 8) {
                for (int y = 0; y < 8; ++y) {
                    const BYTE* row = strip.data() + size_t(std::min<UINT>(y, rows - 1)) * stride;
                    for (int x = 0; x < 8; ++x) {
                        const BYTE* p = row + size_t(std::min<UINT>(left + x, width - 1)) * 3;
                        const float b = p[0], g = p[1], r = p[2];
                        blocks[0][y * 8 + x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                        blocks[1][y * 8 + x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                        blocks[2][y * 8 + x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                    }
                }
                coder.Encode(blocks[0], luminance, dcY, acY, previous[0], out);
                coder.Encode(blocks[1], chrominance, dcC, acC, previous[1], out);
                coder.Encode(blocks[2], chrominance, dcC, acC, previous[2], out);
            }
        }
        out.FlushBits();
        out.Word(0xFFD9);
    } catch (const std::bad_alloc&) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    ULONG written = 0;
    CheckHr(stream->Write(out.bytes.data(), ULONG(out.bytes.size()), &written));
    if (written != out.bytes.size()) {
        throw Exception(ERROR_DISK_FULL);
    }
}

}  // namespace JpegWriter
