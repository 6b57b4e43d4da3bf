// The texts of the warning box: the program's own Japanese text for the common codes of
// opening, pasting, saving and printing, in their Win32 and HRESULT forms; any other code a
// Japanese line and the system's text (or the code) below it.
#include <gtest/gtest.h>
#include <wincodec.h>

#include "app/Warning.h"
#include "imaging/FrameLimit.h"
#include "resources/resource.h"

namespace {

std::string Utf8(const wstring& text)
{
    char bytes[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes - 1, nullptr, nullptr);
    return bytes;
}

}  // namespace

TEST(Warning, CommonCodesGetTheProgramsOwnText)
{
    const struct {
        DWORD code;
        UINT text;
    } cases[] = {
        {DWORD(CLIPBRD_E_CANT_OPEN), IDS_CLIPBOARD_BUSY},
        {DWORD(WINCODEC_ERR_COMPONENTNOTFOUND), IDS_IMAGE_FORMAT},
        {DWORD(WINCODEC_ERR_UNKNOWNIMAGEFORMAT), IDS_IMAGE_FORMAT},
        {DWORD(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT), IDS_IMAGE_FORMAT},  // 0x88982F80
        {DWORD(E_NOTIMPL), IDS_IMAGE_FORMAT},
        {DWORD(WINCODEC_ERR_BADHEADER), IDS_IMAGE_DAMAGED},
        {DWORD(WINCODEC_ERR_BADIMAGE), IDS_IMAGE_DAMAGED},
        {DWORD(WINCODEC_ERR_STREAMREAD), IDS_IMAGE_DAMAGED},
        {ERROR_INVALID_DATA, IDS_IMAGE_DAMAGED},
        {DWORD(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)), IDS_IMAGE_DAMAGED},
        {DWORD(E_FAIL), IDS_OPERATION_FAILED},
        {ERROR_INVALID_PARAMETER, IDS_INVALID_VALUES},
        {DWORD(E_INVALIDARG), IDS_INVALID_VALUES},
        {ERROR_NOT_ENOUGH_MEMORY, IDS_OUT_OF_MEMORY},
        {DWORD(E_OUTOFMEMORY), IDS_OUT_OF_MEMORY},
        {ERROR_FILE_NOT_FOUND, IDS_FILE_NOT_FOUND},
        {DWORD(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), IDS_FILE_NOT_FOUND},
        {ERROR_PATH_NOT_FOUND, IDS_FILE_NOT_FOUND},
        {DWORD(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)), IDS_FILE_NOT_FOUND},
        {ERROR_INVALID_DRIVE, IDS_FILE_NOT_FOUND},
        {ERROR_ACCESS_DENIED, IDS_ACCESS_DENIED},
        {DWORD(E_ACCESSDENIED), IDS_ACCESS_DENIED},
        {DWORD(STG_E_ACCESSDENIED), IDS_ACCESS_DENIED},
        {ERROR_SHARING_VIOLATION, IDS_ACCESS_DENIED},
        {ERROR_WRITE_PROTECT, IDS_ACCESS_DENIED},
        {ERROR_DISK_FULL, IDS_DISK_FULL},
        {DWORD(HRESULT_FROM_WIN32(ERROR_DISK_FULL)), IDS_DISK_FULL},
        {DWORD(STG_E_MEDIUMFULL), IDS_DISK_FULL},  // 0x80030070
        {ERROR_HANDLE_DISK_FULL, IDS_DISK_FULL},
        {ERROR_INVALID_PRINTER_NAME, IDS_PRINTER_UNAVAILABLE},
        {ZoomedImageTooLarge, IDS_ZOOMED_TOO_LARGE},
    };
    for (const auto& c : cases) {
        const wstring expected = wstring::loadString(c.text);
        ASSERT_FALSE(expected.isEmpty()) << c.text;
        EXPECT_EQ(Utf8(expected), Utf8(WarningText(Exception(c.code)))) << std::hex << c.code;
    }
}

TEST(Warning, OtherCodesSayInJapaneseThatTheOperationFailedAndKeepTheSystemsTextBelow)
{
    const std::string first = Utf8(wstring::loadString(IDS_UNKNOWN_FAILURE));
    // A code the system has a text for: that text, without its line break, as the second line.
    const DWORD known = DWORD(HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
    bool mustFree = false;
    LPWSTR system = Exception(known).formatMessage(mustFree);
    ASSERT_NE(nullptr, system);
    const std::string systemText = Utf8(wstring(system).trimRight());
    if (mustFree) {
        LocalFree(system);
    }
    EXPECT_EQ(first + "\n" + systemText, Utf8(WarningText(Exception(known))));
    // None: the code.
    EXPECT_EQ(first + "\nエラー 0xA004F123", Utf8(WarningText(Exception(0xA004F123))));
}
