/*
 * Checks the file streams, the COM memory streams and the small owners of handles, references,
 * VARIANTs and BSTRs. The stream tests write a known byte pattern, read it back in pieces and look
 * at the count, the end flag and the unused rest of the buffer. The ownership tests watch
 * reference counts, or try to reopen a file without sharing, to see when a resource is let go.
 * Errors are compared as numeric codes obtained through throwCode.
 */
#include <gtest/gtest.h>
#include <vector>
#include "foundation/BStr.h"
#include "foundation/ComStream.h"
#include "foundation/ComUnknownPtr.h"
#include "foundation/InputFileStream.h"
#include "foundation/Variant.h"
#include "TempDirectory.h"
#include "ThrowCode.h"

namespace {

// The bytes run 3, 10, 17 and so on modulo 256. As 7 is odd, they repeat only after 256 bytes, so
// data read from a slightly wrong offset does not match.
std::vector<unsigned char> pattern(size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return bytes;
}

bool allZero(const unsigned char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// The reference count an object has now, by a matched AddRef and Release.
ULONG referencesOf(IUnknown* object)
{
    // Release returns the count left, which equals the count before the AddRef. Adding first keeps
    // the probe from destroying the object.
    object->AddRef();
    return object->Release();
}

}  // namespace

// ---- Files

TEST(InputFileStream, ReadsAFileInPiecesThenReportsTheEnd)
{
    TempDirectory temp(L"stream");
    wstring name = temp / L"data.bin";
    std::vector<unsigned char> bytes = pattern(1000);
    TempDirectory::writeFile(name, bytes.data(), 1000);

    InputFileStream stream;
    ASSERT_EQ(stream.open(name), 1000u);
    std::vector<unsigned char> got(1000);
    // Starts with the opposite of the expected value, so a read that never sets the flag is
    // noticed.
    bool eof = true;
    EXPECT_EQ(stream.read(got.data(), 600, eof), 600u);
    EXPECT_FALSE(eof);
    unsigned char tail[600];
    // The 0xCC filling shows whether read clears what it does not fill: of 600 bytes asked for,
    // 400 arrive and the other 200 must become zero.
    memset(tail, 0xCC, sizeof tail);
    EXPECT_EQ(stream.read(tail, 600, eof), 400u);
    EXPECT_TRUE(eof);
    memcpy(got.data() + 600, tail, 400);
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(allZero(tail + 400, 200));

    // Reading again at the end is no error: it gives 0 bytes, sets the flag and zeroes the whole
    // requested range.
    memset(tail, 0xCC, sizeof tail);
    EXPECT_EQ(stream.read(tail, 16, eof), 0u);
    EXPECT_TRUE(eof);
    EXPECT_TRUE(allZero(tail, 16));

    // Reopening starts again from the beginning.
    EXPECT_EQ(stream.open(name), 1000u);
    EXPECT_EQ(stream.read(got.data(), 10, eof), 10u);
    EXPECT_EQ(got[0], bytes[0]);
    // Closing twice must be harmless, so the second call finds nothing open.
    stream.close();
    stream.close();
}

TEST(InputFileStream, ErrorsCarryTheirCodes)
{
    TempDirectory temp(L"stream");
    InputFileStream stream;
    // Code 2 means the file is missing, 3 that a directory on the way to it is missing. Either way
    // the stream must stay closed, and reading from it then gives 1, ERROR_INVALID_FUNCTION.
    EXPECT_EQ(throwCode([&] { stream.open(temp / L"missing.bin"); }), 2u);
    EXPECT_EQ(throwCode([&] { stream.open(temp / L"no\\such\\dir.bin"); }), 3u);
    EXPECT_FALSE(stream.handle().isOpen());
    unsigned char buffer[4];
    bool eof = false;
    EXPECT_EQ(throwCode([&] { stream.read(buffer, 4, eof); }), 1u);

    wstring empty = temp / L"empty.bin";
    TempDirectory::writeFile(empty, nullptr, 0);
    // An empty file opens normally with size 0, so the 87 on the next line is due to the null
    // buffer alone.
    EXPECT_EQ(stream.open(empty), 0u);
    EXPECT_EQ(throwCode([&] { stream.read(nullptr, 4, eof); }), 87u);

    // A size that does not fit 32 bits (a sparse file) is refused, not cut to its low part.
    wstring huge = temp / L"huge.bin";
    TempDirectory::writeFile(huge, "abcd", 4);
    HANDLE file = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER end;
    // The low 32 bits of this size are 4, so a truncated size would look like a valid four-byte
    // file.
    end.QuadPart = 0x100000004LL;
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    // The handle was opened without sharing. Left open, it would make the stream fail with a
    // sharing violation instead of the size error.
    CloseHandle(file);
    EXPECT_EQ(throwCode([&] { stream.open(huge); }), DWORD(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(stream.handle().isOpen());
    DeleteFileW(huge.c_str());
}

TEST(File, ClosesWhatItHolds)
{
    TempDirectory temp(L"file");
    wstring name = temp / L"x.bin";
    TempDirectory::writeFile(name, "x", 1);
    {
        File file(CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.isOpen());
        // No sharing: a second open fails while the first is held.
        HANDLE second = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    }
    // Opening without sharing succeeds only because the File's destructor closed its handle at the
    // end of the block.
    HANDLE again = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    File owner;
    owner.attach(again);
    // detach gives the handle back without closing it, so the test has to close it itself.
    EXPECT_EQ(owner.detach(), again);
    EXPECT_FALSE(owner.isOpen());
    CloseHandle(again);
}

// ---- Memory streams

TEST(ComStream, WrittenBytesReadBack)
{
    OutputComStream output;
    output.create();
    std::vector<unsigned char> bytes = pattern(5000);
    EXPECT_EQ(output.write(bytes.data(), 3000), 3000u);
    EXPECT_EQ(output.write(bytes.data() + 3000, 2000), 2000u);
    output.flush();

    // Ownership of the stream moves from output to input. The stream's position still stands after
    // the written bytes, so the test must seek before it reads.
    InputComStream input(output.detach());
    EXPECT_EQ(output.get(), nullptr);
    EXPECT_EQ(input.seek(0, STREAM_SEEK_END), 5000u);
    EXPECT_EQ(input.seek(14, STREAM_SEEK_SET), 14u);
    std::vector<unsigned char> got(6000, 0xCC);
    bool eof = false;
    // From offset 14, 5000 - 14 = 4986 bytes are left. The remaining 1014 of the 6000 must be
    // zeroed.
    EXPECT_EQ(input.read(got.data(), 6000, eof), 4986u);
    EXPECT_TRUE(eof);
    EXPECT_TRUE(std::equal(bytes.begin() + 14, bytes.end(), got.begin()));
    EXPECT_TRUE(allZero(got.data() + 4986, 6000 - 4986));

    // Asking for zero bytes permits a null buffer and clears the end flag, even though the stream
    // stands at its end.
    eof = true;
    EXPECT_EQ(input.read(nullptr, 0, eof), 0u);
    EXPECT_FALSE(eof);
}

TEST(ComStream, CreateStartsAnEmptyStream)
{
    OutputComStream output;
    output.create();
    output.write("abc", 3);
    output.create();
    STATSTG stat;
    // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free.
    ASSERT_EQ(output.get()->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
}

TEST(ComStream, WithoutAStreamEveryOperationIs1)
{
    // Code 1 stands for an operation without a stream. close is the exception and simply does
    // nothing.
    OutputComStream output;
    EXPECT_EQ(throwCode([&] { output.write("x", 1); }), 1u);
    EXPECT_EQ(throwCode([&] { output.flush(); }), 1u);
    InputComStream input;
    bool eof = false;
    char buffer[4];
    EXPECT_EQ(throwCode([&] { input.read(buffer, 4, eof); }), 1u);
    EXPECT_EQ(throwCode([&] { input.seek(0, STREAM_SEEK_SET); }), 1u);
    output.close();
    input.close();
}

TEST(ComStream, NullBuffersAre87)
{
    OutputComStream output;
    output.create();
    EXPECT_EQ(throwCode([&] { output.write(nullptr, 4); }), 87u);
    output.write("abcd", 4);
    InputComStream input(output.detach());
    input.seek(0, STREAM_SEEK_SET);
    bool eof = false;
    EXPECT_EQ(throwCode([&] { input.read(nullptr, 4, eof); }), 87u);
}

TEST(ComStream, OwnersReleaseTheirReference)
{
    OutputComStream output;
    output.create();
    IStream* stream = output.get();
    stream->AddRef();  // the test's own reference
    // One reference is held by output and one by the test, which keeps stream valid after output
    // lets go.
    EXPECT_EQ(referencesOf(stream), 2u);
    {
        // The constructor takes over a reference instead of adding one. Without this AddRef, the
        // owner's destructor would release a reference that belongs to someone else.
        stream->AddRef();
        InputComStream input(stream);
        EXPECT_EQ(referencesOf(stream), 3u);
    }
    EXPECT_EQ(referencesOf(stream), 2u);
    {
        stream->AddRef();
        ComUnknownPtr pointer(stream);
        EXPECT_EQ(referencesOf(stream), 3u);
    }
    EXPECT_EQ(referencesOf(stream), 2u);
    output.close();
    EXPECT_EQ(referencesOf(stream), 1u);
    // Gives up the last reference, after which stream must not be used.
    stream->Release();
}

// ---- COM values

TEST(Variant, ToStringConvertsACopy)
{
    Variant value;
    value.setInt(42);
    // The conversion to text works on a copy, so the value remains the integer 42. changeType
    // below converts the held value itself.
    EXPECT_STREQ(value.toString().c_str(), L"42");
    EXPECT_EQ(value.type(), VT_I4);
    EXPECT_EQ(V_I4(value.get()), 42);

    value.changeType(VT_BSTR);
    EXPECT_EQ(value.type(), VT_BSTR);
    EXPECT_STREQ(V_BSTR(value.get()), L"42");
    // Converting to the type already held must keep the text.
    value.changeType(VT_BSTR);
    EXPECT_STREQ(value.toString().c_str(), L"42");
}

TEST(Variant, FailedConversionKeepsTheValue)
{
    Variant value;
    value.setString(L"not a number");
    DWORD code = throwCode([&] { value.changeType(VT_I4); });
    EXPECT_EQ(code, static_cast<DWORD>(DISP_E_TYPEMISMATCH));
    EXPECT_EQ(value.type(), VT_BSTR);
    EXPECT_STREQ(V_BSTR(value.get()), L"not a number");

    Variant empty;
    EXPECT_EQ(empty.type(), VT_EMPTY);
    EXPECT_STREQ(empty.toString().c_str(), L"");
}

TEST(Variant, HoldsItsOwnReferenceToAnObject)
{
    OutputComStream output;
    output.create();
    IStream* stream = output.get();
    {
        Variant value;
        value.setUnknown(stream);
        EXPECT_EQ(value.type(), VT_UNKNOWN);
        // setUnknown adds its own reference: one for output and one for the Variant, which
        // releases it when the block ends.
        EXPECT_EQ(referencesOf(stream), 2u);
    }
    EXPECT_EQ(referencesOf(stream), 1u);
}

TEST(BStr, OwnsAndHandsOverItsText)
{
    BStr text(L"Quorvane");
    EXPECT_EQ(SysStringLen(text.get()), 8u);
    EXPECT_STREQ(text.toString().c_str(), L"Quorvane");
    // The text now belongs to the test and the BStr is empty. Storing it through address() hands
    // ownership back, so the test does not free it.
    BSTR taken = text.detach();
    EXPECT_EQ(text.get(), nullptr);
    EXPECT_STREQ(text.toString().c_str(), L"");
    *text.address() = taken;
    // address() frees what is held before handing out the slot.
    *text.address() = SysAllocString(L"next");
    EXPECT_STREQ(text.toString().c_str(), L"next");
    // A null source is refused rather than kept as an empty BSTR.
    EXPECT_EQ(throwCode([] { BStr none(nullptr); }), 87u);
}
