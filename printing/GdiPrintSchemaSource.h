#pragma once
#include <vector>
#include "foundation/wstring.h"
#include "printing/IPrintSchemaSource.h"

// Print Schema documents of the program's own, for printers whose platform provider cannot
// report a schema version: a ticket and a capabilities document made from the device mode
// and from GDI's device capabilities of an information context on the printer. They carry
// the features the program reads: the page media size with its option name, the orientation
// and the imageable area, sizes in micrometres.
class GdiPrintSchemaSource : public IPrintSchemaSource {
public:
    explicit GdiPrintSchemaSource(const wstring& printerName);
    ~GdiPrintSchemaSource() override = default;

    IStream* ConvertDevModeToPrintTicket(const DEVMODEW* devMode, int scope) override;
    IStream* GetPrintCapabilities(IStream* ticket) override;

    // The paper and its imageable area in portrait, in micrometres. The paper's size is the
    // one the device reports in tenths of a millimetre where it reports one, else its size in
    // whole device pixels; the imageable area is in device pixels.
    struct PageMetrics {
        LONG width, height;
        LONG originX, originY, extentWidth, extentHeight;
    };
    // Measured on an information context for the printer with `devMode` turned to portrait.
    PageMetrics Measure(const DEVMODEW* devMode) const;

    // The paper's size in micrometres from the device's figure for it in tenths of a
    // millimetre (none: 0 x 0). A paper with a Print Schema keyword reported within 1 mm of
    // the keyword's size is exactly that size.
    static SIZE PaperMicrometres(short paperSize, SIZE reportedTenths);
    // The size in tenths of a millimetre the device reports for the paper of `devMode`: its
    // explicit dimensions, else the driver's size for its paper number; 0 x 0 when neither.
    SIZE ReportedPaperSize(const DEVMODEW* devMode) const;

    // The Print Schema option name of a device mode paper size; a custom name when the paper
    // has no keyword here.
    static wstring PaperOptionName(short paperSize);
    // The device mode paper size of an option name; 0 when it is not one of ours.
    static short PaperSizeOfOption(const wstring& optionName);

    // The printer's own default device mode, driver part included.
    static std::vector<BYTE> DefaultDevMode(const wstring& printerName);
    // `devMode` with the paper and orientation that `ticket` names, where it names ones that
    // a device mode can say.
    static void ApplyTicket(IStream* ticket, DEVMODEW* devMode);

    static wstring TicketMarkup(const wstring& paperName, const PageMetrics& metrics, bool landscape);
    static wstring CapabilitiesMarkup(const wstring& paperName, const PageMetrics& metrics);

private:
    wstring printerName;
};
