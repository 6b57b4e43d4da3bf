#pragma once
#include "foundation/wstring.h"
#include "printing/XpsObjects.h"

// Hands one finished XPS package to a printer as one job. Where the platform's XPS object
// model is registered the package goes through its XPS print path; elsewhere a GDI back end
// prints the package's page itself. The call returns once the job is handed over.
class XpsPrinter {
public:
    explicit XpsPrinter(const wstring& jobName) : jobName(jobName) {}
    virtual ~XpsPrinter() = default;

    // A null package or an empty job name: 87, before any printer is asked.
    void Print(Xps::Package* package, const wstring& printerName);

    // The name under which the job is listed in the printer's queue.
    wstring jobName;

    // One way of handing a package to a printer.
    class IBackEnd {
    public:
        virtual ~IBackEnd() = default;
        virtual void Print(const Xps::Package& package, const wstring& printerName, const wstring& jobName) = 0;
    };
    // The XPS print path when the XPS object model is registered, else the GDI back end.
    static IBackEnd* OpenBackEnd();
};
