/*
 * Writes a ZIP container strictly forwards, without ever seeking in the target. Add writes a local
 * header, the name and the data, and remembers checksum, size and offset in `entries`. Finish
 * turns that list into the central directory and the end record. All output goes through Write,
 * which keeps `position` in step with the bytes written; the offsets depend on it.
 */
#include "printing/ZipWriter.h"
#include "foundation/Check.h"
#include "foundation/Crc32.h"

namespace {

// Signatures go out low byte first, so this one appears in the stream as 50 4B 03 04, "PK"
// followed by 3 and 4.
const DWORD LocalHeaderSignature = 0x04034B50;
const DWORD CentralHeaderSignature = 0x02014B50;
const DWORD EndSignature = 0x06054B50;
const WORD VersionNeeded = 20;
// 1980-01-01 00:00: entries carry no real time, so equal packages are equal bytes.
const WORD DosTime = 0;
const WORD DosDate = (0 << 9) | (1 << 5) | 1;
// Bit 11: the names are UTF-8.
const WORD Utf8Flag = 0x0800;

}

// Counting starts at 0 wherever the target stands, so offsets are relative to the first byte
// written here.
ZipWriter::ZipWriter(IStream* target) : target(target), position(0), finished(false)
{
    CheckArg(target != nullptr);
    target->AddRef();
}

ZipWriter::~ZipWriter()
{
    target->Release();
}

DWORD ZipWriter::Crc32(const BYTE* data, DWORD size)
{
    return ::Crc32(0, data, size);
}

void ZipWriter::Write(const void* data, DWORD size)
{
    ULONG written = 0;
    CheckHr(target->Write(data, size, &written));
    // A stream may succeed and still take fewer bytes; that is treated as a full medium.
    if (written != size) {
        throw Exception(static_cast<DWORD>(STG_E_MEDIUMFULL));
    }
    position += size;
}

void ZipWriter::Write16(WORD value)
{
    // Bytes are split by shifts, which fixes the little-endian order the format demands.
    BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    Write(bytes, 2);
}

void ZipWriter::Write32(DWORD value)
{
    BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                     static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    Write(bytes, 4);
}

void ZipWriter::Add(const std::string& name, const BYTE* data, DWORD size)
{
    // A finished container, a nameless entry or missing bytes are caller faults.
    if (finished) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    CheckArg(!name.empty() && name.size() < 0xFFFF && (data != nullptr || size == 0));
    // The offset must be taken before the header is written, and the checksum computed first
    // because it precedes the data.
    Entry entry{name, Crc32(data, size), size, position};
    Write32(LocalHeaderSignature);
    Write16(VersionNeeded);
    Write16(Utf8Flag);
    Write16(0);  // stored
    Write16(DosTime);
    Write16(DosDate);
    Write32(entry.crc);
    // Compressed and uncompressed size are equal for a stored entry.
    Write32(size);
    Write32(size);
    Write16(static_cast<WORD>(name.size()));
    Write16(0);
    Write(name.data(), static_cast<DWORD>(name.size()));
    if (size != 0) {
        Write(data, size);
    }
    // Recorded only after all writes succeeded, so a failed entry never reaches the directory.
    entries.push_back(entry);
}

void ZipWriter::Add(const std::string& name, IStream* data)
{
    CheckArg(data != nullptr);
    STATSTG stat = {};
    CheckHr(data->Stat(&stat, STATFLAG_NONAME));
    if (stat.cbSize.HighPart != 0) {
        throw Exception(ERROR_FILE_TOO_LARGE);
    }
    LARGE_INTEGER zero = {};
    CheckHr(data->Seek(zero, STREAM_SEEK_SET, nullptr));
    std::vector<BYTE> bytes(stat.cbSize.LowPart);
    ULONG read = 0;
    // An empty stream skips the read and passes size 0, for which the other Add accepts a null
    // pointer.
    if (!bytes.empty()) {
        CheckHr(data->Read(bytes.data(), stat.cbSize.LowPart, &read));
    }
    if (read != stat.cbSize.LowPart) {
        throw Exception(static_cast<DWORD>(STG_E_READFAULT));
    }
    Add(name, bytes.data(), read);
}

void ZipWriter::Finish()
{
    if (finished) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    // The end record holds the count in 16 bits, and 0xFFFF is the ZIP64 marker.
    CheckArg(entries.size() < 0xFFFF);
    // With one entry "a" of 5 bytes the directory starts at 30 + 1 + 5 = 36 and is 46 + 1 = 47
    // bytes long; the 22-byte end record brings the file to 105.
    DWORD directoryStart = position;
    for (const Entry& entry : entries) {
        Write32(CentralHeaderSignature);
        Write16(VersionNeeded);  // made by: MS-DOS attributes
        Write16(VersionNeeded);
        Write16(Utf8Flag);
        Write16(0);
        Write16(DosTime);
        Write16(DosDate);
        Write32(entry.crc);
        Write32(entry.size);
        Write32(entry.size);
        Write16(static_cast<WORD>(entry.name.size()));
        Write16(0);  // extra
        Write16(0);  // comment
        Write16(0);  // disk
        Write16(0);  // internal attributes
        Write32(0);  // external attributes
        Write32(entry.offset);
        Write(entry.name.data(), static_cast<DWORD>(entry.name.size()));
    }
    DWORD directorySize = position - directoryStart;
    Write32(EndSignature);
    Write16(0);
    Write16(0);
    Write16(static_cast<WORD>(entries.size()));
    Write16(static_cast<WORD>(entries.size()));
    Write32(directorySize);
    Write32(directoryStart);
    Write16(0);
    finished = true;
}
