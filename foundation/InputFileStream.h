#pragma once
#include "foundation/File.h"
#include "foundation/Stream.h"

// Reads one file from the start; files of 4 GiB or more are refused (ERROR_FILE_TOO_LARGE).
class InputFileStream : public BaseFile, public InputStream {
public:
    InputFileStream() = default;
    ~InputFileStream() override = default;

    // Closes a file already open, then opens path for reading (others may read too) and
    // returns its size. Failure: Exception with the last error.
    DWORD open(const wstring& path) override;
    // No open file: Exception(1); a null buffer: Exception(87); a failed read: Exception with
    // the last error.
    DWORD read(void* buffer, DWORD size, bool& eof) override;
    void close() override { file.close(); }
    const File& handle() const { return file; }

private:
    File file;
};
