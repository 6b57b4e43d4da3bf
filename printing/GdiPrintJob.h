#pragma once
#include <windows.h>
#include "printing/XpsPrinter.h"

// Prints a package's pages through GDI, for systems without the XPS print path: each page
// on a printer device context, each image brush drawn at its canvas offset and viewport,
// scaled from 1/96 inch to the printer's resolution. The page's print ticket chooses the
// paper and orientation over the printer's defaults.
class GdiPrintJob : public XpsPrinter::IBackEnd {
public:
    void Print(const Xps::Package& package, const wstring& printerName, const wstring& jobName) override;

    // The device rectangle of a brush's viewport moved by `offset` (page units), on a device
    // of `dpi` whose printable area starts `physicalOffset` device pixels into the paper.
    static RECT DeviceRect(const Xps::RectF& viewport, float offsetX, float offsetY, SIZE dpi, POINT physicalOffset);
};
