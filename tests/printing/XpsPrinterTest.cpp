/*
 * Checks how a finished XPS package is sent to a printer: argument checks, the error for an
 * unknown printer, the conversion to device pixels and the choice of back end. WidePackage builds
 * the package and PrintCode turns the outcome of a print into a number, so failures can be
 * compared as codes. An actual print happens only when environment variables name both a printer
 * and a job.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "PrintingTestSupport.h"
#include "foundation/Exception.h"
#include "printing/GdiPrintJob.h"
#include "printing/GdiPrintSchemaSource.h"
#include "printing/Utf8.h"
#include "printing/XpsPrintJob.h"
#include "printing/XpsDocument.h"
#include "printing/XpsPrinter.h"

namespace {

const SizeF A4(793.70081f, 1122.5197f);

// The caller owns the returned package; the tests hand it straight to a Ref.
Xps::Package* WidePackage(bool landscape = false)
{
    PageLayout layout(landscape ? SizeF(A4.height, A4.width) : A4);
    // Sizes are in thousandths of a millimetre, so A4 is 210000 by 297000. They stay portrait even
    // for a landscape ticket, where the last argument to TicketMarkup carries the turn, while the
    // layout gets swapped sides.
    GdiPrintSchemaSource::PageMetrics a4 = {210000, 297000, 0, 0, 210000, 297000};
    IStream* ticket = landscape ? TextStream(ToUtf8(GdiPrintSchemaSource::TicketMarkup(L"psk:ISOA4", a4, true)))
                                : FixtureStream("ticket-a4.xml");
    IStream* image = FixtureStream("wide-96dpi.png");
    Xps::Package* package = XpsDocument::BuildPackage(layout, ticket, image, Xps::RectF{0, 0, 960, 540},
                                                      layout.Fit(SizeF(960, 540)));
    ticket->Release();
    image->Release();
    return package;
}

// Returns 0 when Print finishes without throwing an Exception, otherwise the exception's code.
DWORD PrintCode(const wchar_t* jobName, Xps::Package* package, const wchar_t* printerName)
{
    try {
        XpsPrinter(jobName).Print(package, printerName);
    } catch (const Exception& e) {
        return e.code;
    }
    return 0;
}

}

TEST(XpsPrinter, ArgumentsAreCheckedBeforeAnyPrinterIsContacted)
{
    Xps::Ref<Xps::Package> package(WidePackage());
    // A printer that does not exist would answer with its own error if it were asked.
    EXPECT_EQ(87u, PrintCode(L"", package.get(), L"Quorvane No Such Printer"));
    EXPECT_EQ(87u, PrintCode(L"Quorvane", nullptr, L"Quorvane No Such Printer"));
}

TEST(XpsPrinter, UnknownPrinterIsACleanException)
{
    Xps::Ref<Xps::Package> package(WidePackage());
    DWORD code = PrintCode(L"Quorvane", package.get(), L"Quorvane No Such Printer");
    // The exact code is left open; it only has to be an error other than the 87 used for bad
    // arguments.
    EXPECT_NE(0u, code);
    EXPECT_NE(87u, code);
}

TEST(XpsPrinter, DeviceRectScalesPageUnitsAndRemovesThePrintableOffset)
{
    // Page units become pixels by dpi / 96, here 6.25: the left edge is 75.590546 * 6.25 = 472 and
    // the right (75.590546 + 642.5197) * 6.25 = 4488. The printable offset is then taken off, with
    // different x and y values so that swapped axes would show.
    RECT rect = GdiPrintJob::DeviceRect(Xps::RectF{0, 0, 642.5197f, 361.41736f}, 75.590546f, 75.590546f,
                                        SIZE{600, 600}, POINT{100, 50});
    EXPECT_EQ(472 - 100, rect.left);   // 20 mm at 600 dpi
    EXPECT_EQ(472 - 50, rect.top);
    EXPECT_EQ(4488 - 100, rect.right);  // 190 mm
    EXPECT_EQ(2731 - 50, rect.bottom);
}

TEST(XpsPrinter, BackEndFollowsTheObjectModel)
{
    XpsPrinter::IBackEnd* backEnd = XpsPrinter::OpenBackEnd();
    bool platform = dynamic_cast<XpsPrintJob*>(backEnd) != nullptr;
    bool gdi = dynamic_cast<GdiPrintJob*>(backEnd) != nullptr;
    delete backEnd;
    EXPECT_EQ(XpsPrintJob::IsAvailable(), platform);
    // Exactly one of the two casts must succeed, so a third kind of back end would fail here too.
    EXPECT_NE(platform, gdi);
}

// Prints the fixture on the printer QV_PRINTER under the job name QV_PRINT_JOB; run by the
// end-to-end print check, which reads the result back from the printer's output. With
// QV_PRINT_LANDSCAPE=1 the page and its ticket are landscape.
TEST(XpsPrinter, PrintsWhenAsked)
{
    const char* printer = getenv("QV_PRINTER");
    const char* job = getenv("QV_PRINT_JOB");
    if (printer == nullptr || job == nullptr) {
        GTEST_SKIP() << "no printer named";
    }
    const char* landscape = getenv("QV_PRINT_LANDSCAPE");
    Xps::Ref<Xps::Package> package(WidePackage(landscape != nullptr && landscape[0] == '1'));
    wchar_t printerName[256], jobName[256];
    MultiByteToWideChar(CP_UTF8, 0, printer, -1, printerName, 256);
    MultiByteToWideChar(CP_UTF8, 0, job, -1, jobName, 256);
    EXPECT_EQ(0u, PrintCode(jobName, package.get(), printerName));
}
