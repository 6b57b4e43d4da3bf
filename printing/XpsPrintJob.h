#pragma once
#include "printing/XpsPrinter.h"

// The platform's XPS print path: StartXpsPrintJob from xpsprint.dll (loaded at run time),
// with the package's bytes written into the job's document stream.
class XpsPrintJob : public XpsPrinter::IBackEnd {
public:
    void Print(const Xps::Package& package, const wstring& printerName, const wstring& jobName) override;

    // Whether the platform's XPS object model is registered (its factory can be created).
    static bool IsAvailable();
};
