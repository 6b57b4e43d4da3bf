/*
 * Tests how print settings are read, from hand-written markup, from markup made by
 * GdiPrintSchemaSource and from the machine's default printer. In each case a stream is parsed
 * into a PrintSchema, from which ReadTicket takes the paper name and page size and
 * ReadCapabilities the imageable area. Tests with a real printer change the device mode behind
 * printDlg.hDevMode and then call Update, which reads the settings again. Lengths come in three
 * units: tenths of a millimetre in a device mode, micrometres in the markup and 1/96 inch in the
 * dialog.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <cwchar>
#include <string>
#include "PrintingTestSupport.h"
#include "foundation/Exception.h"
#include "printing/GdiPrintSchemaSource.h"
#include "printing/PrintDialog.h"
#include "printing/PrintTicketProvider.h"
#include "printing/Utf8.h"

namespace {

// Gives the code of the Exception raised, or 0 if the action returns normally. Other exception
// types pass through and fail the test. The plain function pointer accepts only lambdas that
// capture nothing.
DWORD CodeOf(void (*action)())
{
    try {
        action();
    } catch (const Exception& e) {
        return e.code;
    }
    return 0;
}

void ReadTicketFixture(PrintDialog& dialog, const char* name)
{
    IStream* stream = FixtureStream(name);
    PrintSchema schema(stream);
    // The schema is built by now and is used without the caller's reference to the stream.
    stream->Release();
    dialog.ReadTicket(schema);
}

// Points the dialog at `printerName`, with a copy of `from`'s device mode.
void SelectPrinter(PrintDialog& dialog, const wchar_t* printerName, const PrintDialog& from)
{
    size_t nameLength = wcslen(printerName) + 1;
    // One block holds the DEVNAMES header and, behind it, the name. nameLength counts the
    // terminating null, and each character takes two bytes.
    HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + nameLength * 2 + 4);
    DEVNAMES* devNames = static_cast<DEVNAMES*>(GlobalLock(names));
    // Offsets in DEVNAMES count characters from the start of the block, not bytes, hence the
    // division by 2.
    devNames->wDeviceOffset = sizeof(DEVNAMES) / 2;
    memcpy(reinterpret_cast<wchar_t*>(devNames) + devNames->wDeviceOffset, printerName, nameLength * 2);
    // Driver and output both point at the name's terminating null and so read as empty strings.
    // For "PDF", nameLength is 4 and the name starts at 4, which puts the null at 4 + 4 - 1 = 7.
    devNames->wDriverOffset = devNames->wOutputOffset = static_cast<WORD>(devNames->wDeviceOffset + nameLength - 1);
    GlobalUnlock(names);
    // The size of the whole block is used because a device mode can carry private driver data
    // behind the structure, which sizeof(DEVMODEW) would cut off.
    SIZE_T size = GlobalSize(from.printDlg.hDevMode);
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(mode), GlobalLock(from.printDlg.hDevMode), size);
    GlobalUnlock(from.printDlg.hDevMode);
    GlobalUnlock(mode);
    // Both handles are left to the dialog; nothing here frees them.
    dialog.printDlg.hDevNames = names;
    dialog.printDlg.hDevMode = mode;
}

// As the main window sets it: the orientation alone, with or without its field flag.
void SetOrientation(PrintDialog& dialog, short orientation, bool flagged = true)
{
    // The dialog must already hold a device mode, as the locked pointer is used without a check.
    DEVMODEW* devMode = static_cast<DEVMODEW*>(GlobalLock(dialog.printDlg.hDevMode));
    devMode->dmOrientation = orientation;
    if (flagged) {
        devMode->dmFields |= DM_ORIENTATION;
    } else {
        // Leaves the orientation's value in place but marks it as not set, so a test can tell
        // whether the code reads the value or obeys the flag.
        devMode->dmFields &= ~DM_ORIENTATION;
    }
    GlobalUnlock(dialog.printDlg.hDevMode);
}

// As the print setup dialog sets it: a paper by its number, with the driver's dimensions for
// it in tenths of a millimetre or none.
void SetPaper(DEVMODEW* devMode, short paperSize, SIZE tenths = SIZE{0, 0})
{
    devMode->dmPaperSize = paperSize;
    devMode->dmFields |= DM_PAPERSIZE;
    // Drops the flags of earlier dimensions, which would otherwise go on describing the previous
    // paper. They return only when new dimensions are given.
    devMode->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    if (tenths.cx > 0) {
        devMode->dmPaperWidth = static_cast<short>(tenths.cx);
        devMode->dmPaperLength = static_cast<short>(tenths.cy);
        devMode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
}

void SetPaper(PrintDialog& dialog, short paperSize, SIZE tenths = SIZE{0, 0})
{
    SetPaper(static_cast<DEVMODEW*>(GlobalLock(dialog.printDlg.hDevMode)), paperSize, tenths);
    GlobalUnlock(dialog.printDlg.hDevMode);
}

// The media size a ticket or capabilities document gives for its first paper, as text.
std::wstring MediaSize(IStream* stream)
{
    PrintSchema schema(stream);
    // Takes over the caller's reference, so a freshly made stream can be passed straight in. A
    // stream that is needed afterwards must not be given to this function.
    stream->Release();
    wstringArray media = schema.GetOptions(PrintSchema::MakePath(L"psk:PageMediaSize"));
    if (media.count() == 0) {
        return L"none";
    }
    // The path narrows to the first option, so with several papers only that one's size is
    // reported.
    CollectionStringToString size =
        schema.GetProperties(PrintSchema::MakePath(L"psk:PageMediaSize", media.get(0).c_str()));
    return std::wstring(media.get(0).c_str()) + L" " + size.get(L"psk:MediaSizeWidth").c_str() + L" x " +
           size.get(L"psk:MediaSizeHeight").c_str();
}

}

TEST(PrintDialog, MicrometresBecomeUnitsOf96PerInch)
{
    // A micrometre is 1/25400 inch, so 210000 / 25400 * 96 = 793.7. Blanks around the number are
    // accepted, but blanks alone raise 87 and text that is no number raises a type mismatch.
    EXPECT_NEAR(793.7, PrintDialog::MicrometresToUnits(L"210000"), 0.05);
    EXPECT_NEAR(1122.5, PrintDialog::MicrometresToUnits(L" 297000 "), 0.05);
    EXPECT_EQ(87u, CodeOf([] { PrintDialog::MicrometresToUnits(L"  "); }));
    EXPECT_EQ(static_cast<DWORD>(DISP_E_TYPEMISMATCH), CodeOf([] { PrintDialog::MicrometresToUnits(L"A4"); }));
}

TEST(PrintDialog, TicketGivesThePageSwappedInLandscape)
{
    // A deferred dialog starts without a printer, so everything it holds afterwards comes from the
    // fixture.
    PrintDialog dialog(PrintDialog::Deferred);
    EXPECT_FALSE(dialog.HasPrinter());
    ReadTicketFixture(dialog, "ticket-a4.xml");
    EXPECT_STREQ(L"psk:ISOA4", dialog.mediaSizeName.c_str());
    EXPECT_NEAR(793.7, dialog.pageWidth, 0.05);
    EXPECT_NEAR(1122.5, dialog.pageHeight, 0.05);

    // The flag must be set before reading, because the swap happens while the ticket is read; the
    // ticket itself is the same as above.
    dialog.landscape = true;
    ReadTicketFixture(dialog, "ticket-a4.xml");
    EXPECT_NEAR(1122.5, dialog.pageWidth, 0.05);
    EXPECT_NEAR(793.7, dialog.pageHeight, 0.05);
}

TEST(PrintDialog, TicketWithoutMediaSizeLeavesThePageEmpty)
{
    PrintDialog dialog(PrintDialog::Deferred);
    ReadTicketFixture(dialog, "ticket-no-media.xml");
    EXPECT_TRUE(dialog.mediaSizeName.isEmpty());
    // A ticket that names no paper is not an error: the page is simply 0 x 0.
    EXPECT_EQ(0.0f, dialog.pageWidth);
    EXPECT_EQ(0.0f, dialog.pageHeight);
}

TEST(PrintDialog, MissingPropertiesRaise87AndKeepWhatWasRead)
{
    PrintDialog dialog(PrintDialog::Deferred);
    // The paper has a width but no height, so reading fails halfway through the size.
    IStream* stream = TextStream(
        "<psf:PrintTicket xmlns:psf='f'><psf:Feature name='psk:PageMediaSize'><psf:Option name='psk:ISOA4'>"
        "<psf:ScoredProperty name='psk:MediaSizeWidth'><psf:Value>210000</psf:Value></psf:ScoredProperty>"
        "</psf:Option></psf:Feature></psf:PrintTicket>");
    PrintSchema ticket(stream);
    stream->Release();
    try {
        dialog.ReadTicket(ticket);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(87u, e.code);
    }
    // The name is stored before the size is read and survives the failure. The width stays 0
    // although the ticket gives it, so a lone half of the size is never stored.
    EXPECT_STREQ(L"psk:ISOA4", dialog.mediaSizeName.c_str());
    EXPECT_EQ(0.0f, dialog.pageWidth);

    // A ticket serves as a document without an imageable area, which capabilities must have.
    IStream* capabilities = FixtureStream("ticket-a4.xml");
    PrintSchema notCapabilities(capabilities);
    capabilities->Release();
    EXPECT_THROW(dialog.ReadCapabilities(notCapabilities), Exception);
}

TEST(PrintDialog, CapabilitiesGiveTheImageableAreaUnswapped)
{
    PrintDialog dialog(PrintDialog::Deferred);
    // Would swap the page in ReadTicket, but must have no effect here: the area keeps its portrait
    // shape. Its numbers fit A4, as 16 + 761.7 + 16 = 793.7.
    dialog.landscape = true;
    IStream* stream = FixtureStream("capabilities.xml");
    PrintSchema capabilities(stream);
    stream->Release();
    dialog.ReadCapabilities(capabilities);
    EXPECT_NEAR(16.0, dialog.imageableOriginX, 0.05);
    EXPECT_NEAR(16.0, dialog.imageableOriginY, 0.05);
    EXPECT_NEAR(761.7, dialog.imageableWidth, 0.05);
    EXPECT_NEAR(1090.5, dialog.imageableHeight, 0.05);
}

// The default printer of the test machine is an A4 PDF printer.
TEST(PrintDialog, DefaultPrinterSettingsComeFromItsTicket)
{
    PrintDialog dialog;
    ASSERT_TRUE(dialog.HasPrinter());
    EXPECT_FALSE(dialog.GetPrinterName().isEmpty());
    // The size of PRINTDLGW in a 32-bit build, where the Windows headers pack it without padding.
    // Ordinary alignment would make it 68.
    EXPECT_EQ(66u, dialog.printDlg.lStructSize);
    EXPECT_STREQ(L"psk:ISOA4", dialog.mediaSizeName.c_str());
    EXPECT_NEAR(793.7, dialog.pageWidth, 1.0);
    EXPECT_NEAR(1122.5, dialog.pageHeight, 1.0);
    EXPECT_GE(dialog.imageableOriginX, 0.0f);
    EXPECT_GT(dialog.imageableWidth, 600.0f);
    // The half unit allows for rounding where the area reaches the page's edge.
    EXPECT_LE(dialog.imageableOriginX + dialog.imageableWidth, dialog.pageWidth + 0.5f);
    EXPECT_GT(dialog.imageableHeight, 900.0f);

    // Kept from the portrait reading, so that the landscape values can be compared exactly: the
    // page's sides change places while the imageable width stays as it was.
    float width = dialog.pageWidth, height = dialog.pageHeight;
    float areaWidth = dialog.imageableWidth;
    SetOrientation(dialog, DMORIENT_LANDSCAPE);
    dialog.Update();
    EXPECT_TRUE(dialog.landscape);
    EXPECT_EQ(height, dialog.pageWidth);
    EXPECT_EQ(width, dialog.pageHeight);
    EXPECT_EQ(areaWidth, dialog.imageableWidth);
}

TEST(PrintDialog, PageTicketFollowsTheDeviceModesOrientation)
{
    PrintDialog dialog;
    // The flag is left off on purpose: the ticket has to follow the orientation's value even when
    // dmFields doesn't announce it.
    SetOrientation(dialog, DMORIENT_LANDSCAPE, false);
    IStream* ticket = dialog.GetPrintTicket(0);
    PrintSchema schema(ticket);
    ticket->Release();
    wstringArray media = schema.GetOptions(PrintSchema::MakePath(L"psk:PageMediaSize"));
    ASSERT_EQ(1, media.count());
    EXPECT_STREQ(L"psk:ISOA4", media.get(0).c_str());
    wstringArray orientation = schema.GetOptions(PrintSchema::MakePath(L"psk:PageOrientation"));
    ASSERT_EQ(1, orientation.count());
    EXPECT_STREQ(L"psk:Landscape", orientation.get(0).c_str());
}

TEST(PrintDialog, UnknownPrinterFailsCleanly)
{
    // Only lends its device mode, so that the printer's name is the one thing wrong with the other
    // dialog.
    PrintDialog known;
    PrintDialog dialog(PrintDialog::Deferred);
    SelectPrinter(dialog, L"Quorvane No Such Printer", known);
    try {
        dialog.Update();
        FAIL() << "a printer that does not exist was read";
    } catch (const Exception& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), e.code);
    }
    // The chosen name remains after the failure, and no page size has been filled in.
    EXPECT_STREQ(L"Quorvane No Such Printer", dialog.GetPrinterName().c_str());
    EXPECT_EQ(0.0f, dialog.pageWidth);
}

TEST(PrintTicketSources, NullArgumentsRaise87BeforeAnyPrinterIsAsked)
{
    // The result doesn't depend on whether a printer of this name exists, as the null argument is
    // refused first.
    EXPECT_EQ(87u, CodeOf([] { PrintTicket::ConvertDevModeToPrintTicket(L"PDF", nullptr, 0); }));
    EXPECT_EQ(87u, CodeOf([] { PrintTicket::GetPrintCapabilities(L"PDF", nullptr); }));
}

TEST(PrintTicketSources, PaperNamesRoundTrip)
{
    EXPECT_STREQ(L"psk:ISOA4", GdiPrintSchemaSource::PaperOptionName(DMPAPER_A4).c_str());
    EXPECT_STREQ(L"psk:NorthAmericaLetter", GdiPrintSchemaSource::PaperOptionName(DMPAPER_LETTER).c_str());
    EXPECT_STREQ(L"psk:CustomMediaSize", GdiPrintSchemaSource::PaperOptionName(DMPAPER_USER).c_str());
    EXPECT_EQ(DMPAPER_JAPANESE_POSTCARD, GdiPrintSchemaSource::PaperSizeOfOption(L"psk:JapanHagakiPostcard"));
    // Names are matched with their exact case; an unknown one gives 0, which is no paper number.
    EXPECT_EQ(0, GdiPrintSchemaSource::PaperSizeOfOption(L"psk:isoa4"));
}

TEST(PrintTicketSources, GdiDocumentsReadBackThroughTheSchemaReader)
{
    // In micrometres: the page's width and height, then the origin and the extent of its imageable
    // area.
    GdiPrintSchemaSource::PageMetrics metrics = {210000, 297000, 4000, 5000, 202000, 287000};
    IStream* ticketStream = TextStream(ToUtf8(GdiPrintSchemaSource::TicketMarkup(L"psk:ISOA4", metrics, true)));
    PrintDialog dialog(PrintDialog::Deferred);
    dialog.landscape = true;
    {
        // The inner block ends the schema's life before the stream is released.
        PrintSchema ticket(ticketStream);
        dialog.ReadTicket(ticket);
        wstringArray orientation = ticket.GetOptions(PrintSchema::MakePath(L"psk:PageOrientation"));
        ASSERT_EQ(1, orientation.count());
        EXPECT_STREQ(L"psk:Landscape", orientation.get(0).c_str());
    }
    ticketStream->Release();
    EXPECT_NEAR(1122.5, dialog.pageWidth, 0.05);
    EXPECT_NEAR(793.7, dialog.pageHeight, 0.05);

    IStream* capabilitiesStream = TextStream(ToUtf8(GdiPrintSchemaSource::CapabilitiesMarkup(L"psk:ISOA4", metrics)));
    PrintSchema capabilities(capabilitiesStream);
    capabilitiesStream->Release();
    dialog.ReadCapabilities(capabilities);
    // The metrics come back converted by the same rule as the page: 4000 / 25400 * 96 is about
    // 15.1. The dialog is still in landscape, and the area is not swapped.
    EXPECT_NEAR(4000 / 25400.0 * 96, dialog.imageableOriginX, 0.05);
    EXPECT_NEAR(5000 / 25400.0 * 96, dialog.imageableOriginY, 0.05);
    EXPECT_NEAR(202000 / 25400.0 * 96, dialog.imageableWidth, 0.05);
    EXPECT_NEAR(287000 / 25400.0 * 96, dialog.imageableHeight, 0.05);
}

TEST(PrintTicketSources, StandardPapersAreExactlyTheirSize)
{
    struct Case {
        short paperSize;
        SIZE reported;
        SIZE expected;
    } cases[] = {
        {DMPAPER_A4, {2099, 2970}, {210000, 297000}},  // a driver that works in points
        {DMPAPER_A4, {2100, 2970}, {210000, 297000}},
        {DMPAPER_LETTER, {2159, 2794}, {215900, 279400}},
        {DMPAPER_A4, {2250, 2970}, {225000, 297000}},     // not A4 at all: the device's own
        {DMPAPER_A4, {2159, 2794}, {215900, 279400}},
        {DMPAPER_11X17, {2794, 4318}, {279400, 431800}},  // no keyword: the device's own
        {DMPAPER_USER, {1000, 1500}, {100000, 150000}},
        {DMPAPER_A4, {0, 0}, {0, 0}},                     // nothing reported
    };
    for (const Case& c : cases) {
        // Tenths of a millimetre become micrometres by a factor of 100. A report close to the
        // named paper is replaced by its exact size, so 2099 gives 210000, while 2250 is 15 mm off
        // and stays 225000.
        SIZE size = GdiPrintSchemaSource::PaperMicrometres(c.paperSize, c.reported);
        EXPECT_EQ(c.expected.cx, size.cx) << c.paperSize << ": " << c.reported.cx << " x " << c.reported.cy;
        EXPECT_EQ(c.expected.cy, size.cy) << c.paperSize << ": " << c.reported.cx << " x " << c.reported.cy;
    }
}

// The test machine's default printer is an A4 PDF printer that also offers Letter.
TEST(PrintTicketSources, PdfPrintersPapersInTenthsOfAMillimetre)
{
    PrintDialog dialog;
    GdiPrintSchemaSource source(dialog.GetPrinterName());
    std::vector<BYTE> buffer = GdiPrintSchemaSource::DefaultDevMode(dialog.GetPrinterName());
    // Points into buffer, which must therefore outlive it and not be resized.
    DEVMODEW* devMode = reinterpret_cast<DEVMODEW*>(buffer.data());

    SetPaper(devMode, DMPAPER_A4, SIZE{2099, 2970});
    EXPECT_EQ(2099, source.ReportedPaperSize(devMode).cx);
    EXPECT_EQ(2970, source.ReportedPaperSize(devMode).cy);
    // The reported size keeps the driver's 2099, and only the ticket rounds it to the paper's true
    // 210000.
    EXPECT_EQ(L"psk:ISOA4 210000 x 297000", MediaSize(source.ConvertDevModeToPrintTicket(devMode, 2)));
    // By the paper's number alone: the driver's size for it.
    SetPaper(devMode, DMPAPER_LETTER);
    EXPECT_EQ(2159, source.ReportedPaperSize(devMode).cx);
    EXPECT_EQ(2794, source.ReportedPaperSize(devMode).cy);
    EXPECT_EQ(L"psk:NorthAmericaLetter 215900 x 279400", MediaSize(source.ConvertDevModeToPrintTicket(devMode, 0)));
    // Turning the page leaves the media size in the ticket as it was. The swap is made later, by
    // ReadTicket, so swapping here as well would cancel it out.
    devMode->dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(L"psk:NorthAmericaLetter 215900 x 279400", MediaSize(source.ConvertDevModeToPrintTicket(devMode, 0)));
    devMode->dmOrientation = DMORIENT_PORTRAIT;
    SetPaper(devMode, DMPAPER_11X17);
    // A paper without a keyword is written as a custom size with the measurements the driver gives
    // for its number.
    EXPECT_EQ(L"psk:CustomMediaSize 279400 x 431800", MediaSize(source.ConvertDevModeToPrintTicket(devMode, 2)));
    // A paper number the driver does not know, without dimensions: nothing is reported.
    SetPaper(devMode, 9999);
    EXPECT_EQ(0, source.ReportedPaperSize(devMode).cx);

    // The capabilities for a ticket naming Letter describe Letter, not the printer's default
    // paper whose dimensions the default device mode carries.
    SetPaper(devMode, DMPAPER_LETTER);
    // Kept in a variable because two calls read it below; it is released only after the second.
    IStream* letter = source.ConvertDevModeToPrintTicket(devMode, 2);
    EXPECT_EQ(L"psk:NorthAmericaLetter 215900 x 279400", MediaSize(source.GetPrintCapabilities(letter)));
    std::vector<BYTE> defaults = GdiPrintSchemaSource::DefaultDevMode(dialog.GetPrinterName());
    DEVMODEW* applied = reinterpret_cast<DEVMODEW*>(defaults.data());
    GdiPrintSchemaSource::ApplyTicket(letter, applied);
    letter->Release();
    EXPECT_EQ(DMPAPER_LETTER, applied->dmPaperSize);
    // The flags must be cleared along with the new paper number. Otherwise the default paper's
    // dimensions would still stand beside it and could be taken for Letter's.
    EXPECT_EQ(0u, applied->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH));
}

TEST(PrintDialog, A4AndLetterPagesAreExactlyTheirSize)
{
    PrintDialog dialog;
    ASSERT_STREQ(L"psk:ISOA4", dialog.mediaSizeName.c_str());
    EXPECT_FLOAT_EQ(793.70081f, dialog.pageWidth);  // 210 mm
    EXPECT_FLOAT_EQ(1122.5197f, dialog.pageHeight);  // 297 mm

    // 215.9 mm is 8.5 inches, and 8.5 * 96 = 816; 279.4 mm is 11 inches, which gives 1056.
    SetPaper(dialog, DMPAPER_LETTER, SIZE{2159, 2794});
    dialog.Update();
    EXPECT_STREQ(L"psk:NorthAmericaLetter", dialog.mediaSizeName.c_str());
    EXPECT_FLOAT_EQ(816.0f, dialog.pageWidth);  // 8.5 x 11 inches
    EXPECT_FLOAT_EQ(1056.0f, dialog.pageHeight);

    SetOrientation(dialog, DMORIENT_LANDSCAPE);
    // No dimensions are passed, so the size has to be found from the paper's number after the
    // Letter flags have been cleared.
    SetPaper(dialog, DMPAPER_A4);
    dialog.Update();
    EXPECT_STREQ(L"psk:ISOA4", dialog.mediaSizeName.c_str());
    EXPECT_FLOAT_EQ(1122.5197f, dialog.pageWidth);
    EXPECT_FLOAT_EQ(793.70081f, dialog.pageHeight);
}
