/*
 * Writes small archives into memory streams and checks the raw bytes against the ZIP layout, along
 * with the checksum function and the refusal of bad calls. The tests work backwards as a reader
 * does: from the end record to the central directory, and from there to the local headers. Le16
 * and Le32 decode the little-endian fields at fixed offsets, and StreamBytes supplies the bytes.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "foundation/Exception.h"
#include "printing/ZipWriter.h"

namespace {

std::vector<BYTE> StreamBytes(IStream* stream)
{
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes(stat.cbSize.LowPart);
    LARGE_INTEGER zero = {};
    // Writing has moved the position to the end, so it must go back to the start before reading.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

// The top byte is widened to DWORD before the shift, since shifting a value of 0x80 or more by 24
// would not fit in an int. The bytes 50 4B 03 04 give 0x04034B50.
DWORD Le32(const std::vector<BYTE>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

WORD Le16(const std::vector<BYTE>& b, size_t at)
{
    return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}

}

TEST(ZipWriter, Crc32MatchesTheCheckValue)
{
    const char text[] = "123456789";
    // The length of 9 leaves out the string's terminating zero, which would change the checksum.
    EXPECT_EQ(0xCBF43926u, ZipWriter::Crc32(reinterpret_cast<const BYTE*>(text), 9));
    EXPECT_EQ(0u, ZipWriter::Crc32(nullptr, 0));
}

TEST(ZipWriter, StoredEntriesAndDirectoryAreLaidOutInOrder)
{
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    {
        ZipWriter zip(stream);
        zip.Add("a.txt", reinterpret_cast<const BYTE*>("hello"), 5);
        zip.Add("dir/empty", nullptr, 0);
        zip.Finish();
        // Finish closes the archive to further entries, so a later Add must throw.
        EXPECT_THROW(zip.Add("late", nullptr, 0), Exception);
    }
    std::vector<BYTE> b = StreamBytes(stream);
    stream->Release();
    ASSERT_GT(b.size(), 22u);
    EXPECT_EQ(0x04034B50u, Le32(b, 0));
    EXPECT_EQ(5u, Le32(b, 18));  // compressed size
    // The local header takes 30 bytes, then name and data follow directly: 5 + 5 bytes with no
    // extra field between them.
    EXPECT_EQ(0, memcmp(&b[30], "a.txthello", 10));
    size_t end = b.size() - 22;
    EXPECT_EQ(0x06054B50u, Le32(b, end));
    EXPECT_EQ(2, b[end + 10]);  // entries
    DWORD directory = Le32(b, end + 16);
    EXPECT_EQ(0x02014B50u, Le32(b, directory));
    // The stored directory size must reach exactly from the directory's start to the end record.
    EXPECT_EQ(end - directory, Le32(b, end + 12));
}

// Readers find each entry through the central directory: every directory entry's offset must
// lead back to that entry's own local header, with the same name, checksum and sizes.
TEST(ZipWriter, DirectoryEntriesPointBackAtTheirLocalHeaders)
{
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    // 70000 bytes exceed 65535, so sizes and the offsets of later entries are wrong if they are
    // cut to 16 bits.
    const std::vector<BYTE> large(70000, 0x5A);
    {
        ZipWriter zip(stream);
        zip.Add("[Content_Types].xml", reinterpret_cast<const BYTE*>("<Types/>"), 8);
        zip.Add("Documents/1/Resources/Images/ss.png", large.data(), static_cast<DWORD>(large.size()));
        zip.Add("empty", nullptr, 0);
        zip.Add("_rels/.rels", reinterpret_cast<const BYTE*>("<Relationships/>"), 16);
        zip.Finish();
    }
    std::vector<BYTE> b = StreamBytes(stream);
    stream->Release();
    ASSERT_GT(b.size(), 22u);
    size_t end = b.size() - 22;
    ASSERT_EQ(0x06054B50u, Le32(b, end));
    const WORD count = Le16(b, end + 10);
    EXPECT_EQ(4, count);
    size_t at = Le32(b, end + 16);
    std::vector<DWORD> offsets;
    for (WORD i = 0; i < count; ++i) {
        // The fixed part of the entry must fit before the end record; stopping here keeps the
        // reads below within the buffer.
        ASSERT_LE(at + 46, end) << "directory entry " << i;
        ASSERT_EQ(0x02014B50u, Le32(b, at)) << "directory entry " << i;
        const WORD nameLength = Le16(b, at + 28);
        const size_t next = at + 46 + nameLength + Le16(b, at + 30) + Le16(b, at + 32);
        const std::string name(reinterpret_cast<const char*>(&b[at + 46]), nameLength);
        const DWORD local = Le32(b, at + 42);
        offsets.push_back(local);
        ASSERT_LE(local + 30, b.size()) << name;
        EXPECT_EQ(0x04034B50u, Le32(b, local)) << name;
        // The same three fields sit two bytes earlier in the local header than in the directory
        // entry: 14, 18 and 22 against 16, 20 and 24.
        EXPECT_EQ(Le32(b, at + 16), Le32(b, local + 14)) << name << ": checksum";
        EXPECT_EQ(Le32(b, at + 20), Le32(b, local + 18)) << name << ": stored size";
        EXPECT_EQ(Le32(b, at + 24), Le32(b, local + 22)) << name << ": size";
        ASSERT_EQ(nameLength, Le16(b, local + 26)) << name;
        EXPECT_EQ(name, std::string(reinterpret_cast<const char*>(&b[local + 30]), nameLength));
        // The entry's data ends where the next local header, or the directory, begins.
        const size_t dataEnd = local + 30 + nameLength + Le16(b, local + 28) + Le32(b, local + 18);
        if (i + 1 < count) {
            ASSERT_LE(next + 46, end) << name;
        }
        // For the last entry there is no next header, so its data must end at the directory. For
        // the first, 30 + 19 + 0 + 8 = 57 must be the second entry's offset.
        const size_t following = i + 1 < count ? Le32(b, next + 42) : Le32(b, end + 16);
        EXPECT_EQ(following, dataEnd) << name;
        at = next;
    }
    // After the last entry the walk must stand exactly on the end record, with no stray bytes in
    // between.
    EXPECT_EQ(end, at);
    ASSERT_EQ(4u, offsets.size());
    EXPECT_EQ(0u, offsets[0]);
    EXPECT_EQ(30u + 19 + 8, offsets[1]);
}

TEST(ZipWriter, RejectsNamelessEntriesAndNullTargets)
{
    EXPECT_THROW(ZipWriter(nullptr), Exception);
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ZipWriter zip(stream);
    stream->Release();
    try {
        zip.Add("", nullptr, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(87u, e.code);
    }
}
