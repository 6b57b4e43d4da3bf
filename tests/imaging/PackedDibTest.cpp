// The clipboard's CF_DIB block comes from other programs: its measurement must never read
// past the block, whatever its header says. Every block here ends right at a page that
// cannot be read, so an over-read crashes the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/ComStream.h"
#include "foundation/Exception.h"
#include "imaging/ClipboardDib.h"

namespace {

// Builds packed DIB blocks byte by byte and checks how they are measured, given a BMP file header
// and written to a stream. A table row goes through Fields into a HeaderFields, MakeBlock lays
// that out as bytes, PutProfile may patch in a colour profile, and GuardedBlock places the result
// in memory for the call under test. Patching has to come before guarding, since GuardedBlock
// takes its own copy. Accepted blocks are compared by size and pixel offset, rejected ones by
// error code 87 and an empty stream.
const DWORD ProfileEmbedded = 0x4D424544;  // 'MBED'
const DWORD ProfileLinked = 0x4C494E4B;    // 'LINK'

// A block of the given bytes placed so that its last byte is followed by a PAGE_NOACCESS page.
class GuardedBlock {
public:
    // Rounds the size up to whole pages and pushes the data to their far end. With 4096-byte
    // pages, 64 bytes get one readable page and start at offset 4032. An empty block still gets
    // one page, so data is a non-null pointer to the guard page itself and reading even one byte
    // faults. The start address has whatever alignment the size leaves.
    explicit GuardedBlock(const std::vector<BYTE>& bytes)
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        const SIZE_T page = system.dwPageSize;
        const SIZE_T readable = (bytes.size() + page - 1) / page * page + page * (bytes.empty() ? 1 : 0);
        base = static_cast<BYTE*>(VirtualAlloc(nullptr, readable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base + readable, page, PAGE_NOACCESS, &old);
        data = base + readable - bytes.size();
        if (!bytes.empty()) {
            memcpy(data, bytes.data(), bytes.size());
        }
        size = bytes.size();
    }
    ~GuardedBlock() { VirtualFree(base, 0, MEM_RELEASE); }
    // The destructor releases base, so a copy would release the same pages twice.
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    BYTE* base;
    BYTE* data;
    SIZE_T size;
};

// Width and height are signed so that the tables can ask for top-down rows and for negative
// widths.
struct HeaderFields {
    DWORD size = 40;
    LONG width = 4;
    LONG height = 2;
    WORD bitCount = 24;
    DWORD compression = BI_RGB;
    DWORD sizeImage = 0;
    DWORD clrUsed = 0;
};

// The type of the value decides how many bytes are written, so a literal needs an explicit type: a
// plain 1 would fill four bytes where the plane count has two. Copying with memcpy allows offsets
// that are not aligned for T, and the vector grows when the field lies past its end.
template <class T>
void Put(std::vector<BYTE>& bytes, size_t offset, T value)
{
    if (bytes.size() < offset + sizeof value) {
        bytes.resize(offset + sizeof value);
    }
    memcpy(bytes.data() + offset, &value, sizeof value);
}

// A block of `total` bytes (header, then a pattern) with the given header fields.
std::vector<BYTE> MakeBlock(const HeaderFields& f, size_t total)
{
    std::vector<BYTE> bytes(total);
    for (size_t i = 0; i < total; ++i) {
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    }
    // The fields are laid into at least 40 bytes, and the last resize cuts back to total. A total
    // of 39 thus gives a real header lacking its final byte, and 0 gives an empty block. In longer
    // headers the bytes from 40 on keep the pattern, which at offset 56 matches neither profile
    // type.
    bytes.resize(total < 40 ? 40 : total);
    Put(bytes, 0, f.size);
    Put(bytes, 4, f.width);
    Put(bytes, 8, f.height);
    Put<WORD>(bytes, 12, 1);
    Put(bytes, 14, f.bitCount);
    Put(bytes, 16, f.compression);
    Put(bytes, 20, f.sizeImage);
    Put<LONG>(bytes, 24, 3780);
    Put<LONG>(bytes, 28, 3780);
    Put(bytes, 32, f.clrUsed);
    Put<DWORD>(bytes, 36, 0);
    bytes.resize(total);
    return bytes;
}

// Colour-space type, profile offset and size of a version 5 header.
void PutProfile(std::vector<BYTE>& bytes, DWORD csType, DWORD offset, DWORD size)
{
    std::vector<BYTE> copy(bytes);
    // Padding to 124 bytes makes room for the fields; cutting back afterwards keeps the caller's
    // length, so a block meant to be short stays short.
    copy.resize(124 > copy.size() ? 124 : copy.size());
    Put(copy, 56, csType);
    Put(copy, 112, offset);
    Put(copy, 116, size);
    copy.resize(bytes.size());
    bytes = copy;
}

// pixelOffset counts the 14 bytes of the file header, dibBytes does not. total is the size of the
// block handed over and may exceed dibBytes.
struct WellFormed {
    const char* name;
    HeaderFields fields;
    size_t total;
    DWORD pixelOffset;  // as written in the file header
    DWORD dibBytes;
};

HeaderFields Fields(DWORD size, LONG width, LONG height, WORD bits, DWORD compression, DWORD clrUsed = 0,
                    DWORD sizeImage = 0)
{
    HeaderFields f;
    f.size = size;
    f.width = width;
    f.height = height;
    f.bitCount = bits;
    f.compression = compression;
    f.clrUsed = clrUsed;
    f.sizeImage = sizeImage;
    return f;
}

}  // namespace

TEST(PackedDib, WellFormedBlocksGiveTheirOffsetsAndSizes)
{
    // Rows are padded to four bytes: 33 pixels of 1 bit take 8 bytes, so two rows need 16, after a
    // table of 2 entries in 8 bytes. With a 40-byte header, bit fields add three masks of 4 bytes,
    // hence the offset 14 + 40 + 12 = 66. The RLE8 row takes its pixel size, 6, from the image
    // size field.
    const WellFormed cases[] = {
        // 8 bits with biClrUsed 0: a full table of 256 entries.
        {"8-bit 256 colours", Fields(40, 4, 2, 8, BI_RGB), 40 + 1024 + 8, 1078, 40 + 1024 + 8},
        {"8-bit 16 colours used", Fields(40, 4, 2, 8, BI_RGB, 16), 40 + 64 + 8, 14 + 40 + 64, 40 + 64 + 8},
        {"1-bit", Fields(40, 33, 2, 1, BI_RGB), 40 + 8 + 16, 14 + 48, 40 + 8 + 16},
        {"4-bit", Fields(40, 3, 3, 4, BI_RGB), 40 + 64 + 12, 14 + 104, 40 + 64 + 12},
        {"32-bit bit fields", Fields(40, 2, 2, 32, BI_BITFIELDS), 40 + 12 + 16, 66, 40 + 12 + 16},
        // Rows of a 24-bit block of width 3 take 12 bytes (9 rounded up).
        {"24-bit width 3", Fields(40, 3, 2, 24, BI_RGB), 40 + 24, 54, 40 + 24},
        {"24-bit top-down", Fields(40, 3, -2, 24, BI_RGB), 40 + 24, 54, 40 + 24},
        {"16-bit bit fields", Fields(40, 3, 1, 16, BI_BITFIELDS), 40 + 12 + 8, 66, 40 + 12 + 8},
        // A version 5 header holds its masks itself.
        {"v5 32-bit bit fields", Fields(124, 2, 2, 32, BI_BITFIELDS), 124 + 16, 14 + 124, 124 + 16},
        {"v4 24-bit", Fields(108, 3, 2, 24, BI_RGB), 108 + 24, 14 + 108, 108 + 24},
        // Extra bytes after the DIB (the platform may round the block up) are left out.
        {"trailing bytes", Fields(40, 3, 2, 24, BI_RGB), 40 + 24 + 100, 54, 40 + 24},
        {"RLE8 by image size", Fields(40, 4, 2, 8, BI_RLE8, 2, 6), 40 + 8 + 6, 14 + 48, 40 + 8 + 6},
    };
    for (const WellFormed& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBlock block(MakeBlock(c.fields, c.total));
        const PackedDibLayout layout = MeasurePackedDib(block.data, block.size);
        EXPECT_EQ(c.dibBytes, layout.dibBytes);
        BYTE header[14];
        MakeBmpFileHeader(layout, header);
        EXPECT_EQ('B', header[0]);
        EXPECT_EQ('M', header[1]);
        DWORD fileSize, reserved, pixelOffset;
        // The DWORDs sit at offsets 2, 6 and 10 of a byte array, so they are copied out instead of
        // read through a cast pointer.
        memcpy(&fileSize, header + 2, 4);
        memcpy(&reserved, header + 6, 4);
        memcpy(&pixelOffset, header + 10, 4);
        EXPECT_EQ(14 + c.dibBytes, fileSize);
        EXPECT_EQ(0u, reserved);
        EXPECT_EQ(c.pixelOffset, pixelOffset);
    }
}

TEST(PackedDib, EmbeddedProfileAfterThePixelsIsPartOfTheDib)
{
    std::vector<BYTE> bytes = MakeBlock(Fields(124, 2, 2, 32, BI_BITFIELDS), 124 + 16 + 20);
    // The profile offset counts from the start of the DIB header: 124 + 16 = 140, and the 20
    // profile bytes end exactly at the block's end, 160.
    PutProfile(bytes, ProfileEmbedded, 124 + 16, 20);
    GuardedBlock block(bytes);
    const PackedDibLayout layout = MeasurePackedDib(block.data, block.size);
    EXPECT_EQ(124u, layout.headerBytes);
    EXPECT_EQ(124u + 16 + 20, layout.dibBytes);
}

TEST(PackedDib, HostileHeadersAreRejectedWithoutReadingPastTheBlock)
{
    struct Hostile {
        const char* name;
        HeaderFields fields;
        size_t total;
        DWORD csType = 0, profileOffset = 0, profileSize = 0;
    };
    // Several rows are one byte short, such as 1071 bytes where header, table and pixels need
    // 1072. Others are chosen to wrap in 32 bits: 0x10000 pixels of 24 bits make rows of 0x30000
    // bytes, and 0x10000 of those give 0x300000000, whose low half is 0. Likewise profile offset
    // 0xFFFFFFF0 plus 0x20 wraps to 0x10, which would seem to lie inside the block.
    const Hostile cases[] = {
        {"shorter than a header", Fields(40, 1, 1, 24, BI_RGB), 39},
        {"empty", Fields(40, 1, 1, 24, BI_RGB), 0},
        {"biSize 0", Fields(0, 1, 1, 24, BI_RGB), 44},
        {"biSize 12", Fields(12, 1, 1, 24, BI_RGB), 44},
        {"biSize past the block", Fields(200, 1, 1, 24, BI_RGB), 120},
        {"biSize huge", Fields(0xFFFFFFFF, 1, 1, 24, BI_RGB), 44},
        {"width 0", Fields(40, 0, 1, 24, BI_RGB), 44},
        {"negative width", Fields(40, -4, 1, 24, BI_RGB), 60},
        {"height 0", Fields(40, 1, 0, 24, BI_RGB), 44},
        {"most negative height", Fields(40, 1, INT32_MIN, 24, BI_RGB), 44},
        {"bit count 7", Fields(40, 1, 1, 7, BI_RGB), 44},
        {"bit count 0 uncompressed", Fields(40, 1, 1, 0, BI_RGB), 44},
        {"bit count 64", Fields(40, 1, 1, 64, BI_RGB), 48},
        {"unknown compression", Fields(40, 1, 1, 24, 99), 44},
        {"table past the block", Fields(40, 4, 2, 8, BI_RGB), 40 + 1024 + 7},
        {"colour count huge", Fields(40, 1, 1, 24, BI_RGB, 0xFFFFFFFF), 44},
        {"colour count past the block", Fields(40, 1, 1, 24, BI_RGB, 2), 44 + 4},
        {"masks past the block", Fields(40, 1, 1, 32, BI_BITFIELDS), 40 + 8},
        {"last pixel row short", Fields(40, 3, 2, 24, BI_RGB), 40 + 23},
        {"top-down rows short", Fields(40, 3, -2, 24, BI_RGB), 40 + 23},
        {"row bytes overflow", Fields(40, 0x7FFFFFFF, 1, 32, BI_RGB), 64},
        {"width times height overflows", Fields(40, 0x10000, 0x10000, 24, BI_RGB), 64},
        {"height times row overflows", Fields(40, 1, 0x7FFFFFFF, 32, BI_RGB), 64},
        {"top-down overflow", Fields(40, 0x8000, -0x40000000, 8, BI_RGB), 40 + 1024 + 64},
        {"compressed without image size", Fields(40, 4, 2, 8, BI_RLE8, 2, 0), 60},
        {"compressed past the block", Fields(40, 4, 2, 8, BI_RLE8, 2, 100), 60},
        {"compressed image size huge", Fields(40, 4, 2, 8, BI_RLE8, 2, 0xFFFFFFF0), 60},
        {"profile past the block", Fields(124, 1, 1, 32, BI_BITFIELDS), 124 + 4 + 8, ProfileEmbedded, 128, 9},
        {"profile offset overflows", Fields(124, 1, 1, 32, BI_BITFIELDS), 124 + 4 + 8, ProfileEmbedded, 0xFFFFFFF0, 0x20},
        {"linked profile past the block", Fields(124, 1, 1, 32, BI_BITFIELDS), 124 + 4, ProfileLinked, 128, 260},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = MakeBlock(c.fields, c.total);
        // A csType of 0 means the row has no profile to patch, and the block stays as MakeBlock
        // left it.
        if (c.csType != 0) {
            PutProfile(bytes, c.csType, c.profileOffset, c.profileSize);
        }
        GuardedBlock block(bytes);
        // A new stream for each row, so that any bytes found in it come from this row alone.
        OutputComStream stream;
        stream.create();
        try {
            WritePackedDibAsBmp(block.data, block.size, stream);
            // Reached only when nothing was thrown. The failure is not fatal, so the stream check
            // and the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // 87 is ERROR_INVALID_PARAMETER.
            EXPECT_EQ(87u, e.code);
        }
        STATSTG stat = {};
        // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free.
        stream.get()->Stat(&stat, STATFLAG_NONAME);
        EXPECT_EQ(0u, stat.cbSize.QuadPart) << "nothing is written for a rejected block";
    }
}

TEST(PackedDib, NullBlockIsAnInvalidArgument)
{
    try {
        // The length is plausible for a header, so only the pointer can be the reason for the
        // rejection.
        MeasurePackedDib(nullptr, 100);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(87u, e.code);
    }
}

// The stream for the decoder holds the file header and then the DIB bytes exactly as they are
// in the block, for a block that ends at an unreadable page.
TEST(PackedDib, WrittenStreamIsFileHeaderThenTheWholeDib)
{
    GuardedBlock block(MakeBlock(Fields(40, 3, -2, 24, BI_RGB), 40 + 24));
    OutputComStream output;
    output.create();
    WritePackedDibAsBmp(block.data, block.size, output);
    IStream* stream = output.get();
    HGLOBAL memory = nullptr;
    // The handle still belongs to the stream, so it is unlocked at the end but not freed here.
    ASSERT_EQ(S_OK, GetHGlobalFromStream(stream, &memory));
    STATSTG stat = {};
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    // A fatal check, because the comparison below reads 64 bytes after the 14 of the file header.
    // The length comes from Stat since the memory behind the stream can be larger than what was
    // written.
    ASSERT_EQ(14u + 64u, stat.cbSize.QuadPart);
    const BYTE* written = static_cast<const BYTE*>(GlobalLock(memory));
    EXPECT_EQ('B', written[0]);
    // The negative height makes the rows top-down; equal bytes show that they were neither
    // reordered nor given a changed header.
    EXPECT_EQ(0, memcmp(written + 14, block.data, 64));
    GlobalUnlock(memory);
}
