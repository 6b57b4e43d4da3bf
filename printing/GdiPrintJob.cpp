/*
 * Prints the first document of a package on a GDI printer by drawing the image fills of its paths.
 * The device settings are fixed once, from the printer's defaults plus the first page's ticket or
 * shape, and serve the whole job. Each page then walks its canvases and paths, and DrawBrush
 * decodes each image and stretches it onto the device context that all pages share. Any exception
 * on the way destroys that context's owner, which aborts a started document.
 */
#include "printing/GdiPrintJob.h"
#include <cmath>
#include <vector>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "printing/GdiPrintSchemaSource.h"
#include "printing/XpsImage.h"

namespace {

// A printer that cannot be opened may leave no reason behind; the failure still needs a code.
[[noreturn]] void ThrowPrinterError()
{
    // The code is read before any other call can replace it, so callers come here straight after
    // the failure. A code of 0 becomes 1801.
    DWORD error = GetLastError();
    throw Exception(error != 0 ? error : ERROR_INVALID_PRINTER_NAME);
}

// Turns units of 1/96 inch into device pixels, rounded to the nearest: 48 units at 600 dpi give
// 300, and 10 units at 300 dpi give 31.25, so 31. Using floor rather than a bare cast keeps
// negative positions rounding the same way: -1.2 gives -1, not 0.
LONG Device(float units, int dpi)
{
    return static_cast<LONG>(std::floor(units * dpi / 96.0f + 0.5f));
}

// The printer's device context for the job; the document is aborted unless it was ended.
class PrinterDc {
public:
    PrinterDc(const wstring& printerName, const DEVMODEW* devMode)
        : dc(CreateDCW(nullptr, printerName.c_str(), nullptr, devMode)), started(false)
    {
        // A constructor that throws gets no destructor call, which is right here because there is
        // no context to delete.
        if (dc == nullptr) {
            ThrowPrinterError();
        }
    }
    ~PrinterDc()
    {
        if (started) {
            AbortDoc(dc);
        }
        DeleteDC(dc);
    }
    void StartDocument(const wstring& jobName)
    {
        DOCINFOW info = {};
        info.cbSize = sizeof(info);
        info.lpszDocName = jobName.c_str();
        if (StartDocW(dc, &info) <= 0) {
            ThrowPrinterError();
        }
        started = true;
    }
    void EndDocument()
    {
        // On failure started stays true, so the destructor still aborts the document.
        if (EndDoc(dc) <= 0) {
            ThrowPrinterError();
        }
        started = false;
    }
    HDC get() const { return dc; }

private:
    HDC dc;
    bool started;
};

void DrawBrush(HDC dc, const Xps::ImageBrush& brush, float offsetX, float offsetY)
{
    SIZE dpi = {GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
    POINT physicalOffset = {GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
    // Checked before decoding, so a failure here leaves no pixel buffer to free.
    CheckArg(dpi.cx > 0 && dpi.cy > 0);
    RECT target = GdiPrintJob::DeviceRect(brush.viewport, offsetX, offsetY, dpi, physicalOffset);
    XpsImage::Pixels image = XpsImage::Decode(*brush.image.get());
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(image.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(image.height);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, HALFTONE);
    // HALFTONE stretching needs the brush origin set again after the mode is chosen, or the brush
    // pattern can be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    int lines = StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                              image.width, image.height, image.bits, &info, DIB_RGB_COLORS, SRCCOPY);
    // Saved before the buffer is freed, since that call may change the thread's last error.
    DWORD error = GetLastError();
    processAllocator.free(image.bits);
    if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) {
        throw Exception(error != 0 ? error : ERROR_INVALID_PARAMETER);
    }
}

}

// Each edge is rounded from its absolute position, not from a rounded width, so viewports that
// share an edge also share it in pixels. At 600 dpi with a physical offset of 100, x = 48 and
// width = 96 give left 300 - 100 = 200 and right 900 - 100 = 800.
RECT GdiPrintJob::DeviceRect(const Xps::RectF& viewport, float offsetX, float offsetY, SIZE dpi, POINT physicalOffset)
{
    float left = offsetX + viewport.x, top = offsetY + viewport.y;
    // The printer's device context starts at its printable area, not at the paper's corner.
    RECT rect = {Device(left, dpi.cx) - physicalOffset.x, Device(top, dpi.cy) - physicalOffset.y,
                 Device(left + viewport.width, dpi.cx) - physicalOffset.x,
                 Device(top + viewport.height, dpi.cy) - physicalOffset.y};
    return rect;
}

void GdiPrintJob::Print(const Xps::Package& package, const wstring& printerName, const wstring& jobName)
{
    CheckArg(!package.documents.empty());
    const Xps::Document& document = *package.documents.front().get();
    CheckArg(!document.pageReferences.empty());

    // The vector owns the bytes that devMode points into, so it must live, unresized, until the
    // device context has been created.
    std::vector<BYTE> buffer = GdiPrintSchemaSource::DefaultDevMode(printerName);
    DEVMODEW* devMode = reinterpret_cast<DEVMODEW*>(buffer.data());
    const Xps::PageReference& first = *document.pageReferences.front().get();
    if (first.printTicket) {
        GdiPrintSchemaSource::ApplyTicket(first.printTicket->stream, devMode);
    } else {
        // Without a ticket the first page's shape decides: 1056 × 816 is landscape, while a square
        // page counts as portrait. The driver honours dmOrientation only when its bit in dmFields
        // is set.
        devMode->dmOrientation = first.page->size.width > first.page->size.height ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        devMode->dmFields |= DM_ORIENTATION;
    }

    PrinterDc printer(printerName, devMode);
    printer.StartDocument(jobName);
    for (const Xps::Ref<Xps::PageReference>& reference : document.pageReferences) {
        if (StartPage(printer.get()) <= 0) {
            ThrowPrinterError();
        }
        for (const Xps::Ref<Xps::Canvas>& canvas : reference->page->canvases) {
            for (const Xps::Ref<Xps::Path>& path : canvas->paths) {
                if (path->fill) {
                    // Of the canvas transform, only the translation is applied; paths without a
                    // fill are skipped.
                    DrawBrush(printer.get(), *path->fill.get(), canvas->transform.dx, canvas->transform.dy);
                }
            }
        }
        if (EndPage(printer.get()) <= 0) {
            ThrowPrinterError();
        }
    }
    // Reached only when every page has ended; it also disarms the abort in the destructor.
    printer.EndDocument();
}
