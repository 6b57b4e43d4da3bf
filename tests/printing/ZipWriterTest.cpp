#include <gtest/gtest.h>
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
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

DWORD Le32(const std::vector<BYTE>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

}

TEST(ZipWriter, Crc32MatchesTheCheckValue)
{
    const char text[] = "123456789";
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
        EXPECT_THROW(zip.Add("late", nullptr, 0), Exception);
    }
    std::vector<BYTE> b = StreamBytes(stream);
    stream->Release();
    ASSERT_GT(b.size(), 22u);
    EXPECT_EQ(0x04034B50u, Le32(b, 0));
    EXPECT_EQ(5u, Le32(b, 18));  // compressed size
    EXPECT_EQ(0, memcmp(&b[30], "a.txthello", 10));
    size_t end = b.size() - 22;
    EXPECT_EQ(0x06054B50u, Le32(b, end));
    EXPECT_EQ(2, b[end + 10]);  // entries
    DWORD directory = Le32(b, end + 16);
    EXPECT_EQ(0x02014B50u, Le32(b, directory));
    EXPECT_EQ(end - directory, Le32(b, end + 12));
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
