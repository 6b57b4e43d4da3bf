/*
 * Checks what is read from a file's version block and what happens when parts of it are missing.
 * ApplicationInfo is tried on the built program, on this test executable and on a file that does
 * not exist, where gaps become empty strings. FileVersionInfo is then queried directly, and there
 * the same gaps raise an Exception.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "app/ApplicationInfo.h"
#include "app/FileVersionInfo.h"
#include "foundation/Exception.h"

namespace {

wstring BinaryPath(const wchar_t* relative)
{
    return wstring(L"Z:" QV_BINARY_DIR L"/") + relative;
}

wstring OwnPath()
{
    wchar_t buffer[MAX_PATH];
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return wstring(buffer);
}

TEST(ApplicationInfo, ReadsTheProgramsOwnVersionBlock)
{
    ApplicationInfo info(BinaryPath(L"quorvane.exe"));
    EXPECT_STREQ(info.productName.c_str(), L"Quorvane");
    EXPECT_STREQ(info.productVersion.c_str(), L"3, 0, 0, 0");
    EXPECT_STREQ(info.legalText.c_str(), L"Copyright (C) 2026 The Quorvane Project");
}

TEST(ApplicationInfo, UsesOnlyTheFirstTranslationAndLeavesMissingKeysEmpty)
{
    // This executable's own block differs from the program's, so values mixed up between files
    // would show.
    ApplicationInfo info(OwnPath());
    EXPECT_STREQ(info.productName.c_str(), L"試験プローブ");
    EXPECT_STREQ(info.productVersion.c_str(), L"2,10,5");
    EXPECT_TRUE(info.legalText.isEmpty());
}

TEST(ApplicationInfo, FileWithoutBlockGivesEmptyValues)
{
    ApplicationInfo missing(BinaryPath(L"no such file.exe"));
    EXPECT_TRUE(missing.productName.isEmpty());
    EXPECT_TRUE(missing.legalText.isEmpty());
    EXPECT_TRUE(missing.productVersion.isEmpty());
}

TEST(FileVersionInfo, QueryWithoutBlockOrTranslationRaises)
{
    FileVersionInfo empty;
    try {
        empty.QueryString(L"ProductName");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, 1u);
    }
    EXPECT_FALSE(empty.Load(BinaryPath(L"no such file.exe")));

    FileVersionInfo untranslated;
    // Load succeeds as soon as a block exists; the missing translation comes to light only in the
    // query.
    ASSERT_TRUE(untranslated.Load(BinaryPath(L"tests/app/qv_test_notranslation.dll")));
    try {
        untranslated.QueryString(L"ProductName");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.code, 0u);
    }
}

}  // namespace
