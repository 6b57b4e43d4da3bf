#pragma once
#include <memory>
#include "capture/ImageStore.h"
#include "foundation/wstring.h"
#include "printing/PrintDialog.h"
#include "printing/XpsObjects.h"

// One print job: the document's image on one page of the dialog's printer, inside 20 mm
// margins, sized by the view's unit mode and only ever shrunk to fit.
class Print {
public:
    // The default printer's dialog is built first, so a system without one raises here
    // whatever `dialog` is. A null document: 87. A null dialog: the default printer's.
    // jobName is the name the job is listed under (the application's name).
    Print(ImageStore* document, PrintDialog* dialog, const wstring& jobName);
    Print(const Print&) = delete;
    Print& operator=(const Print&) = delete;
    virtual ~Print();

    // Prints the document once. unitMode: 0 millimetres, 3 pixels, 4 pixels at 96 dpi,
    // 5 pixels at 72 dpi; anything else counts as 3.
    void Run(int unitMode);
    // The one-page package Run hands to the printer, built from the document as it is now
    // (a new reference owned by the caller).
    Xps::Package* MakePackage(int unitMode);

private:
    std::unique_ptr<PrintDialog> ownDialog;
    ImageStore* document;
    PrintDialog* dialog;
    wstring jobName;
};
