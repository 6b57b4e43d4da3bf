#include <gtest/gtest.h>
#include <cstdlib>
#include "PrintingTestSupport.h"
#include "capture/ImageStore.h"
#include "foundation/Exception.h"
#include "printing/Print.h"

namespace {
DWORD ConstructionCode(ImageStore* document)
{
    try {
        Print job(document, nullptr, L"Quorvane");
    } catch (const Exception& e) {
        return e.code;
    }
    return 0;
}
}

// The default printer's settings are read first; a missing document is refused after that.
TEST(Print, NeedsADocument)
{
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), ConstructionCode(nullptr));
    ImageStore empty;
    EXPECT_EQ(0u, ConstructionCode(&empty));
}

TEST(Print, AnEmptyDocumentPrintsNothing)
{
    ImageStore empty;
    Print job(&empty, nullptr, L"Quorvane");
    try {
        job.Run(3);
        FAIL() << "an empty document printed";
    } catch (const Exception& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), e.code);
    }
}

// Run by the end-to-end print test: the 960 x 540 fixture through the whole print job, in
// image pixels, on the default printer.
TEST(Print, PrintsTheDocumentWhenAsked)
{
    const char* job = getenv("QV_PRINT_JOB");
    if (job == nullptr) {
        GTEST_SKIP() << "no job named";
    }
    wchar_t jobName[256];
    MultiByteToWideChar(CP_UTF8, 0, job, -1, jobName, 256);
    ImageStore document;
    document.LoadFile(FixturePath("wide-96dpi.png").c_str());
    Print(&document, nullptr, jobName).Run(3);
}
