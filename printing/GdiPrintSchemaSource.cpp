/*
 * Builds Print Schema XML, both tickets and capabilities, from a device mode and from what GDI
 * reports for the printer. ConvertDevModeToPrintTicket measures the device mode it is given, while
 * GetPrintCapabilities starts from the printer's defaults, lays the ticket's choices over them
 * with ApplyTicket and measures the result. Measure supplies the sizes for both documents. One
 * paper table translates paper numbers to option names and back, so ApplyTicket can read the
 * tickets written here. The only state kept between calls is the printer name.
 */
#include "printing/GdiPrintSchemaSource.h"
#include <winspool.h>
#include <cstdlib>
#include <vector>
#include "foundation/Check.h"
#include "foundation/ComStream.h"
#include "printing/PrintSchema.h"
#include "printing/Utf8.h"

namespace {

// Written for a paper outside the table. Read back, it gives paper size 0 in PaperSizeOfOption, so
// ApplyTicket leaves the device mode's paper as it was.
const wchar_t CustomPaper[] = L"psk:CustomMediaSize";

// The papers with a Print Schema keyword, with the size the keyword stands for in micrometres.
const struct {
    short paperSize;
    const wchar_t* name;
    // Portrait figures, the shorter side first: Letter's 8.5 x 11 inches are 8.5 * 25400 = 215900
    // by 11 * 25400 = 279400.
    LONG width, height;
} Papers[] = {
    {DMPAPER_LETTER, L"psk:NorthAmericaLetter", 215900, 279400},
    {DMPAPER_TABLOID, L"psk:NorthAmericaTabloid", 279400, 431800},
    {DMPAPER_LEGAL, L"psk:NorthAmericaLegal", 215900, 355600},
    {DMPAPER_EXECUTIVE, L"psk:NorthAmericaExecutive", 184150, 266700},
    {DMPAPER_A3, L"psk:ISOA3", 297000, 420000},
    {DMPAPER_A4, L"psk:ISOA4", 210000, 297000},
    {DMPAPER_A5, L"psk:ISOA5", 148000, 210000},
    {DMPAPER_B4, L"psk:JISB4", 257000, 364000},
    {DMPAPER_B5, L"psk:JISB5", 182000, 257000},
    {DMPAPER_ENV_10, L"psk:NorthAmericaNumber10Envelope", 104775, 241300},
    {DMPAPER_ENV_DL, L"psk:ISODLEnvelope", 110000, 220000},
    {DMPAPER_ENV_C5, L"psk:ISOC5Envelope", 162000, 229000},
    {DMPAPER_JAPANESE_POSTCARD, L"psk:JapanHagakiPostcard", 100000, 148000},
    {DMPAPER_A6, L"psk:ISOA6", 105000, 148000},
};

// How far a device's own figure for a standard paper may lie from the standard size: drivers
// that describe papers in points report A4 as 209.9 x 297.0 mm.
const LONG PaperRounding = 1000;

// Begins with a space and ends with the bracket that closes the start tag, so it must directly
// follow the root element's name. The xsd prefix is needed by the xsd:integer type that Integer
// writes.
const wchar_t Namespaces[] =
    L" xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
    L" xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\""
    L" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    L" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\">";

// The element's local name goes into both the opening and the closing tag. Nothing is escaped, so
// element and name must be plain XML names.
wstring Integer(const wchar_t* element, const wchar_t* name, LONG value)
{
    return wstring(L"<psf:") + element + L" name=\"" + name + L"\"><psf:Value xsi:type=\"xsd:integer\">" +
           wstring::fromInt(value) + L"</psf:Value></psf:" + element + L">";
}

// Each size is a named child of the option, which is why PrintDialog::ReadTicket can look them up
// under the path of feature and option name.
wstring MediaSizeOption(const wstring& paperName, const GdiPrintSchemaSource::PageMetrics& metrics)
{
    return L"<psf:Option name=\"" + paperName + L"\">" +
           Integer(L"ScoredProperty", L"psk:MediaSizeWidth", metrics.width) +
           Integer(L"ScoredProperty", L"psk:MediaSizeHeight", metrics.height) + L"</psf:Option>";
}

// The bytes must be UTF-8 because the XML declaration in the markup says so. Detaching hands the
// stream's reference to the caller; PrintSchema rewinds a stream before parsing, so the position
// left by the write does not matter to it.
IStream* ToStream(const wstring& markup)
{
    std::string bytes = ToUtf8(markup);
    OutputComStream stream;
    stream.create();
    stream.write(bytes.data(), static_cast<DWORD>(bytes.size()));
    return stream.detach();
}

LONG Micrometres(int pixels, int pixelsPerInch)
{
    // MulDiv keeps a 64-bit product and rounds to the nearest whole number; a plain int product
    // would overflow above 84546 pixels.
    return MulDiv(pixels, 25400, pixelsPerInch);
}

// A copy of the device mode, driver part included, that can be changed.
std::vector<BYTE> CopyDevMode(const DEVMODEW* devMode)
{
    // The driver's private data lies directly behind the public part, and dmSize may differ from
    // sizeof(DEVMODEW), so the length has to come from the structure itself.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
    return std::vector<BYTE>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
}

}

std::vector<BYTE> GdiPrintSchemaSource::DefaultDevMode(const wstring& printerName)
{
    HANDLE printer = nullptr;
    CheckWin32(OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, nullptr));
    // Without a buffer and with mode 0 the call only returns the bytes needed, driver part
    // included.
    LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(printerName.c_str()), nullptr, nullptr, 0);
    if (size <= 0) {
        // Read before ClosePrinter, which may change the thread's last error.
        DWORD error = GetLastError();
        ClosePrinter(printer);
        throw Exception(error != 0 ? error : ERROR_INVALID_PRINTER_NAME);
    }
    std::vector<BYTE> buffer(size);
    LONG result = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(printerName.c_str()),
                                      reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr, DM_OUT_BUFFER);
    DWORD error = GetLastError();
    ClosePrinter(printer);
    if (result != IDOK) {
        throw Exception(error != 0 ? error : ERROR_INVALID_PRINTER_NAME);
    }
    return buffer;
}

GdiPrintSchemaSource::GdiPrintSchemaSource(const wstring& printerName) : printerName(printerName)
{
}

wstring GdiPrintSchemaSource::PaperOptionName(short paperSize)
{
    for (const auto& paper : Papers) {
        if (paper.paperSize == paperSize) {
            return paper.name;
        }
    }
    return CustomPaper;
}

short GdiPrintSchemaSource::PaperSizeOfOption(const wstring& optionName)
{
    for (const auto& paper : Papers) {
        if (optionName.equals(paper.name)) {
            return paper.paperSize;
        }
    }
    // No paper in the table has the number 0, so it is free to mean that the name is unknown.
    return 0;
}

SIZE GdiPrintSchemaSource::PaperMicrometres(short paperSize, SIZE reported)
{
    if (reported.cx <= 0 || reported.cy <= 0) {
        return SIZE{0, 0};
    }
    // Tenths of a millimetre to micrometres: A4 reported as 2099 x 2970 becomes 209900 x 297000.
    SIZE size = {reported.cx * 100, reported.cy * 100};
    for (const auto& paper : Papers) {
        // The number and both sides must agree. The 209900 above is 100 short of 210000 and so
        // becomes exactly A4, but 208000 under the same number is 2000 short and stays as the
        // device gave it.
        if (paper.paperSize == paperSize && labs(paper.width - size.cx) <= PaperRounding &&
            labs(paper.height - size.cy) <= PaperRounding) {
            return SIZE{paper.width, paper.height};
        }
    }
    return size;
}

SIZE GdiPrintSchemaSource::ReportedPaperSize(const DEVMODEW* devMode) const
{
    CheckArg(devMode != nullptr);
    // Explicit dimensions in the device mode override its paper number.
    const DWORD dimensions = DM_PAPERWIDTH | DM_PAPERLENGTH;
    // Both dimensions must be marked as set and positive; one alone is ignored and the paper
    // number decides.
    if ((devMode->dmFields & dimensions) == dimensions && devMode->dmPaperWidth > 0 && devMode->dmPaperLength > 0) {
        return SIZE{devMode->dmPaperWidth, devMode->dmPaperLength};
    }
    if (!(devMode->dmFields & DM_PAPERSIZE)) {
        return SIZE{0, 0};
    }
    // The driver's list of papers and, in the same order, their sizes.
    int count = DeviceCapabilitiesW(printerName.c_str(), nullptr, DC_PAPERS, nullptr, devMode);
    if (count <= 0) {
        return SIZE{0, 0};
    }
    std::vector<WORD> papers(count);
    std::vector<POINT> sizes(count);
    // The two lists are paired by index, so each must fill exactly the count asked for. Otherwise
    // no size is reported and Measure keeps its figure from device pixels.
    if (DeviceCapabilitiesW(printerName.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(papers.data()),
                            devMode) != count ||
        DeviceCapabilitiesW(printerName.c_str(), nullptr, DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes.data()),
                            devMode) != count) {
        return SIZE{0, 0};
    }
    for (int i = 0; i < count; ++i) {
        // The driver lists unsigned numbers while dmPaperSize is a signed short; without the cast,
        // numbers from 32768 up would compare as negative and not match.
        if (papers[i] == static_cast<WORD>(devMode->dmPaperSize)) {
            return SIZE{sizes[i].x, sizes[i].y};
        }
    }
    return SIZE{0, 0};
}

GdiPrintSchemaSource::PageMetrics GdiPrintSchemaSource::Measure(const DEVMODEW* devMode) const
{
    CheckArg(devMode != nullptr);
    // Print Schema sizes are the paper's in portrait; the orientation is a feature of its own.
    std::vector<BYTE> copy = CopyDevMode(devMode);
    DEVMODEW* portrait = reinterpret_cast<DEVMODEW*>(copy.data());
    // Changed in the copy only, so the caller's device mode keeps its orientation.
    portrait->dmOrientation = DMORIENT_PORTRAIT;
    portrait->dmFields |= DM_ORIENTATION;
    // An information context answers GetDeviceCaps without being a device to draw on.
    HDC ic = CreateICW(nullptr, printerName.c_str(), nullptr, portrait);
    if (ic == nullptr) {
        // Some systems give no reason for a printer they do not know; the failure must still
        // carry a code that is not success.
        DWORD error = GetLastError();
        throw Exception(error != 0 ? error : ERROR_INVALID_PRINTER_NAME);
    }
    int dpiX = GetDeviceCaps(ic, LOGPIXELSX);
    int dpiY = GetDeviceCaps(ic, LOGPIXELSY);
    PageMetrics metrics = {};
    // MulDiv cannot divide by a zero resolution. The metrics then stay zero, and only the paper
    // size can still be filled in below.
    if (dpiX > 0 && dpiY > 0) {
        metrics.width = Micrometres(GetDeviceCaps(ic, PHYSICALWIDTH), dpiX);
        metrics.height = Micrometres(GetDeviceCaps(ic, PHYSICALHEIGHT), dpiY);
        metrics.originX = Micrometres(GetDeviceCaps(ic, PHYSICALOFFSETX), dpiX);
        metrics.originY = Micrometres(GetDeviceCaps(ic, PHYSICALOFFSETY), dpiY);
        metrics.extentWidth = Micrometres(GetDeviceCaps(ic, HORZRES), dpiX);
        metrics.extentHeight = Micrometres(GetDeviceCaps(ic, VERTRES), dpiY);
    }
    DeleteDC(ic);
    // Whole device pixels miss a paper's size by up to a pixel; the size the device gives in
    // tenths of a millimetre is the paper's own.
    SIZE paper = PaperMicrometres(portrait->dmPaperSize, ReportedPaperSize(portrait));
    if (paper.cx > 0 && paper.cy > 0) {
        metrics.width = paper.cx;
        metrics.height = paper.cy;
    }
    // A device that reports no resolution or no paper cannot be described.
    CheckArg(metrics.width > 0 && metrics.height > 0);
    return metrics;
}

// The sizes stay portrait even when landscape is true; only the orientation option changes, and
// PrintDialog::ReadTicket swaps the sides itself.
wstring GdiPrintSchemaSource::TicketMarkup(const wstring& paperName, const PageMetrics& metrics, bool landscape)
{
    return wstring(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<psf:PrintTicket") + Namespaces +
           L"<psf:Feature name=\"psk:PageMediaSize\">" + MediaSizeOption(paperName, metrics) +
           L"</psf:Feature><psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"" +
           (landscape ? L"psk:Landscape" : L"psk:Portrait") + L"\"/></psf:Feature></psf:PrintTicket>";
}

// Offers both orientations whatever the ticket chose. The imageable size is the whole paper, and
// the printable part is nested inside it as ImageableArea, the path PrintDialog::ReadCapabilities
// follows.
wstring GdiPrintSchemaSource::CapabilitiesMarkup(const wstring& paperName, const PageMetrics& metrics)
{
    return wstring(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<psf:PrintCapabilities") + Namespaces +
           L"<psf:Feature name=\"psk:PageMediaSize\">" + MediaSizeOption(paperName, metrics) +
           L"</psf:Feature><psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/>"
           L"<psf:Option name=\"psk:Landscape\"/></psf:Feature><psf:Property name=\"psk:PageImageableSize\">" +
           Integer(L"Property", L"psk:ImageableSizeWidth", metrics.width) +
           Integer(L"Property", L"psk:ImageableSizeHeight", metrics.height) +
           L"<psf:Property name=\"psk:ImageableArea\">" + Integer(L"Property", L"psk:OriginWidth", metrics.originX) +
           Integer(L"Property", L"psk:OriginHeight", metrics.originY) +
           Integer(L"Property", L"psk:ExtentWidth", metrics.extentWidth) +
           Integer(L"Property", L"psk:ExtentHeight", metrics.extentHeight) +
           L"</psf:Property></psf:Property></psf:PrintCapabilities>";
}

IStream* GdiPrintSchemaSource::ConvertDevModeToPrintTicket(const DEVMODEW* devMode, int scope)
{
    CheckArg(devMode != nullptr && scope >= 0 && scope <= 2);
    // Every feature written is a page feature, which tickets of every scope carry.
    wstring paperName = (devMode->dmFields & DM_PAPERSIZE) ? PaperOptionName(devMode->dmPaperSize) : CustomPaper;
    // Read as the print dialog reads it, whether or not the field is marked as set.
    bool landscape = devMode->dmOrientation == DMORIENT_LANDSCAPE;
    return ToStream(TicketMarkup(paperName, Measure(devMode), landscape));
}

IStream* GdiPrintSchemaSource::GetPrintCapabilities(IStream* ticket)
{
    CheckArg(ticket != nullptr);
    // The ticket's paper applied to the printer's defaults, as a driver would read it.
    std::vector<BYTE> buffer = DefaultDevMode(printerName);
    DEVMODEW* devMode = reinterpret_cast<DEVMODEW*>(buffer.data());
    ApplyTicket(ticket, devMode);
    wstring paperName = (devMode->dmFields & DM_PAPERSIZE) ? PaperOptionName(devMode->dmPaperSize) : CustomPaper;
    // Measure turns the device mode to portrait, so the ticket's paper affects these figures but
    // its orientation does not.
    return ToStream(CapabilitiesMarkup(paperName, Measure(devMode)));
}

void GdiPrintSchemaSource::ApplyTicket(IStream* ticket, DEVMODEW* devMode)
{
    CheckArg(ticket != nullptr && devMode != nullptr);
    // A stream that does not parse raises here, before devMode has been touched.
    PrintSchema schema(ticket);
    wstringArray media = schema.GetOptions(PrintSchema::MakePath(L"psk:PageMediaSize"));
    // Only the first option counts. A missing or unknown one gives 0, which keeps the paper
    // devMode already has.
    short paperSize = media.count() > 0 ? PaperSizeOfOption(media.get(0)) : 0;
    if (paperSize != 0) {
        devMode->dmPaperSize = paperSize;
        devMode->dmFields |= DM_PAPERSIZE;
        // Dimensions left from the previous paper would override the one named now.
        devMode->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    wstringArray orientation = schema.GetOptions(PrintSchema::MakePath(L"psk:PageOrientation"));
    // Any other orientation name leaves the device mode's own orientation in place.
    if (orientation.count() > 0 && (orientation.get(0).equals(L"psk:Landscape") ||
                                    orientation.get(0).equals(L"psk:Portrait"))) {
        devMode->dmOrientation = orientation.get(0).equals(L"psk:Landscape") ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        devMode->dmFields |= DM_ORIENTATION;
    }
}
