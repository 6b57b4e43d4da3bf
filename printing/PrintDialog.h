#pragma once
#include <windows.h>
#include <commdlg.h>
#include <objidl.h>
#include "foundation/Collection.h"
#include "foundation/wstring.h"
#include "printing/PrintSchema.h"

// The chosen printer and its settings: the common print dialog's structure with its device
// mode and device names, and the paper and imageable area read from the printer's print
// ticket and capabilities, in 1/96 inch.
class PrintDialog {
public:
    // The default printer's settings (PrintDlgW with PD_RETURNDEFAULT). No default printer:
    // Exception with the dialog's error.
    PrintDialog();
    // No printer yet: a window can exist on a system without printers and ask for the default
    // printer (LoadDefault) only when it prints.
    enum DeferTag { Deferred };
    explicit PrintDialog(DeferTag);
    PrintDialog(const PrintDialog&) = delete;
    PrintDialog& operator=(const PrintDialog&) = delete;
    virtual ~PrintDialog();

    // Asks for the default printer as the first constructor does, replacing the settings held.
    void LoadDefault();
    // A printer has been chosen (its device names are held).
    bool HasPrinter() const { return printDlg.hDevNames != nullptr; }

    wstring GetPrinterName() const { return printerName; }
    // Reads the printer name and orientation from the device names and mode, and the page
    // and imageable sizes from the printer's print ticket and capabilities.
    void Update();
    // A new stream holding the print ticket of the device mode at `scope` (0 page, 2 job).
    IStream* GetPrintTicket(int scope) const;

    // The paper size of a print ticket (Update's reading of it): unchanged 0 x 0 without a
    // page media size option; a missing property: 87.
    void ReadTicket(const PrintSchema& ticket);
    // The imageable area of a capabilities document; a missing property: 87.
    void ReadCapabilities(const PrintSchema& capabilities);

    // Print Schema micrometres (decimal text) to 1/96 inch.
    static float MicrometresToUnits(const wstring& text);

    PRINTDLGW printDlg;
    wstring printerName;
    wstring mediaSizeName;
    bool landscape;
    float pageWidth, pageHeight;
    float imageableOriginX, imageableOriginY, imageableWidth, imageableHeight;

private:
    void Clear();
    void FreeHandles();
    static float Property(const CollectionStringToString& properties, const wchar_t* name);
};
