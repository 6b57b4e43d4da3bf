/*
 * Opens a file and reads it in sequence, reporting the end through a short read.
 */
#include "foundation/InputFileStream.h"
#include "foundation/Check.h"

DWORD InputFileStream::open(const wstring& path)
{
    file.close();
    file.attach(CheckFileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size)) {
        // Saved before closing, because CloseHandle may change the last error.
        DWORD error = GetLastError();
        file.close();
        throw Exception(error);
    }
    // The size is handed out in 32 bits: a larger file is refused rather than cut short.
    if (size.QuadPart > LONGLONG(MAXDWORD)) {
        file.close();
        throw Exception(ERROR_FILE_TOO_LARGE);
    }
    return static_cast<DWORD>(size.QuadPart);
}

DWORD InputFileStream::read(void* buffer, DWORD size, bool& eof)
{
    eof = false;
    if (!file.isOpen()) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    CheckArg(buffer != nullptr || size == 0);
    if (buffer != nullptr && size != 0) {
        // After a short read the rest of the buffer is therefore zero.
        ZeroMemory(buffer, size);
    }
    DWORD done = 0;
    CheckWin32(ReadFile(file.get(), buffer, size, &done, nullptr));
    // A read that ends exactly at the end of the file does not set eof; the next nonempty read
    // returns 0 bytes and does.
    if (done < size) {
        eof = true;
    }
    return done;
}
