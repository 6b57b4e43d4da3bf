/*
 * Starts OLE for the whole test run and turns fixture files and strings into memory streams that
 * the printing tests feed to the code. FixtureStream resolves a name through FixturePath, reads
 * the whole file and hands the bytes to TextStream, which puts them in a new stream that the
 * caller must release. StreamBytes goes the other way and copies a stream's content into a string.
 */
#include "PrintingTestSupport.h"
#include <gtest/gtest.h>
#include <ole2.h>

namespace {

// The printing code runs on a thread with OLE initialised, as the application's is.
class OleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(S_OK, OleInitialize(nullptr)); }
    void TearDown() override { OleUninitialize(); }
};

::testing::Environment* const oleEnvironment = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

}

std::wstring FixturePath(const char* name)
{
    std::string path = std::string("Z:") + QV_SOURCE_DIR + "/tests/printing/fixtures/" + name;
    std::wstring result;
    for (char c : path) {
        result += static_cast<wchar_t>(c == '/' ? '\\' : c);
    }
    return result;
}

IStream* TextStream(const std::string& text)
{
    IStream* stream = nullptr;
    // TRUE ties the memory block to the stream, so the last Release frees both.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        ADD_FAILURE() << "no memory stream";
        return nullptr;
    }
    ULONG written = 0;
    stream->Write(text.data(), static_cast<ULONG>(text.size()), &written);
    // The position is left after the last byte written, so code that reads from the current
    // position must seek first.
    return stream;
}

IStream* FixtureStream(const char* name)
{
    HANDLE file = CreateFileW(FixturePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open fixture " << name;
        return nullptr;
    }
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return TextStream(bytes);
}

std::string StreamBytes(IStream* stream)
{
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(stat.cbSize.LowPart, '\0');
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes.empty()) {
        stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &read);
    }
    return bytes;
}
