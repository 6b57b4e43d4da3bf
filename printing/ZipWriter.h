#pragma once
#include <windows.h>
#include <objidl.h>
#include <string>
#include <vector>

// Writes a ZIP container to a stream, one entry after the other. Entries are stored
// uncompressed: the package holds a PNG (already compressed) and a few small XML parts,
// and every package reader accepts stored entries.
class ZipWriter {
public:
    // Writes to `target` from its current position; the writer holds a reference to it.
    explicit ZipWriter(IStream* target);
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    virtual ~ZipWriter();

    // `name` is the entry's path inside the container in UTF-8, without a leading "/".
    void Add(const std::string& name, const BYTE* data, DWORD size);
    // The whole content of `data`, read from its start; its position is left at the end.
    void Add(const std::string& name, IStream* data);
    // Writes the central directory; no entry can be added afterwards.
    void Finish();

    // The CRC-32 of the container format (polynomial 0xEDB88320).
    static DWORD Crc32(const BYTE* data, DWORD size);

private:
    struct Entry {
        std::string name;
        DWORD crc;
        DWORD size;
        DWORD offset;
    };
    void Write(const void* data, DWORD size);
    void Write16(WORD value);
    void Write32(DWORD value);

    IStream* target;
    DWORD position;
    bool finished;
    std::vector<Entry> entries;
};
