/*
 * Converts UTF-16 text to UTF-8 in two passes, one to measure and one to write.
 */
#include "printing/Utf8.h"
#include "foundation/Check.h"

std::string ToUtf8(const wstring& text)
{
    if (text.isEmpty()) {
        return std::string();
    }
    int size = CheckWin32(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr));
    std::string result(size, '\0');
    CheckWin32(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &result[0], size, nullptr, nullptr));
    // The measured size includes the terminating null, which is cut off here.
    result.resize(size - 1);
    return result;
}
