/*
 * Checks that a failed HRESULT or the thread's last error ends up as the code of an Exception, and
 * that an unknown code yields no message text.
 */
#include <gtest/gtest.h>
#include "foundation/Check.h"

TEST(Exception, CarriesHresultAndLastError)
{
    try {
        CheckHr(E_POINTER);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, 0x80004003u);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    try {
        CheckWin32(FALSE);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, 2u);
    }
}

TEST(Exception, FormatMessageGivesSystemTextOrNull)
{
    bool mustFree = false;
    LPWSTR text = Exception(ERROR_INVALID_PARAMETER).formatMessage(mustFree);
    ASSERT_NE(text, nullptr);
    // With mustFree set, the caller owns the text and has to release it with LocalFree.
    EXPECT_TRUE(mustFree);
    LocalFree(text);
    EXPECT_EQ(Exception(0x2000FFFF).formatMessage(mustFree), nullptr);
    EXPECT_FALSE(Exception(0x2000FFFF).showMessage(nullptr, L"x"));
}
