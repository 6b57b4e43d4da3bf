#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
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

// Run by the end-to-end print test: the whole print job over a document, in image pixels, on
// the default printer under the job name QV_PRINT_JOB. The document is the file QV_PRINT_IMAGE
// (a Windows path), else the 960 x 540 fixture; with QV_PRINT_LANDSCAPE=1 the printer is turned
// to landscape as the print setup dialog would.
TEST(Print, PrintsTheDocumentWhenAsked)
{
    const char* job = getenv("QV_PRINT_JOB");
    if (job == nullptr) {
        GTEST_SKIP() << "no job named";
    }
    wchar_t jobName[256];
    MultiByteToWideChar(CP_UTF8, 0, job, -1, jobName, 256);
    std::wstring imagePath = FixturePath("wide-96dpi.png");
    const char* image = getenv("QV_PRINT_IMAGE");
    if (image != nullptr && image[0] != '\0') {
        wchar_t path[MAX_PATH];
        MultiByteToWideChar(CP_UTF8, 0, image, -1, path, MAX_PATH);
        imagePath = path;
    }
    try {
        ImageStore document;
        document.LoadFile(imagePath.c_str());
        PrintDialog dialog;
        const char* landscape = getenv("QV_PRINT_LANDSCAPE");
        if (landscape != nullptr && landscape[0] == '1') {
            DEVMODEW* devMode = static_cast<DEVMODEW*>(GlobalLock(dialog.printDlg.hDevMode));
            devMode->dmOrientation = DMORIENT_LANDSCAPE;
            devMode->dmFields |= DM_ORIENTATION;
            GlobalUnlock(dialog.printDlg.hDevMode);
            dialog.Update();
            ASSERT_GT(dialog.pageWidth, dialog.pageHeight);
        }
        Print(&document, &dialog, jobName).Run(3);
    } catch (const Exception& e) {
        FAIL() << "printing failed with " << std::hex << e.code;
    }
}
