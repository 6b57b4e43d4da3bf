/*
 * Picks a back end, runs one print through it and deletes it on success and failure alike.
 */
#include "printing/XpsPrinter.h"
#include <new>
#include "foundation/Check.h"
#include "printing/GdiPrintJob.h"
#include "printing/XpsPrintJob.h"

XpsPrinter::IBackEnd* XpsPrinter::OpenBackEnd()
{
    if (XpsPrintJob::IsAvailable()) {
        return CheckAlloc(new (std::nothrow) XpsPrintJob());
    }
    return CheckAlloc(new (std::nothrow) GdiPrintJob());
}

void XpsPrinter::Print(Xps::Package* package, const wstring& printerName)
{
    CheckArg(package != nullptr);
    CheckArg(!jobName.isEmpty());
    // The raw pointer is owned here, hence the catch block that deletes it before rethrowing.
    IBackEnd* backEnd = OpenBackEnd();
    try {
        backEnd->Print(*package, printerName, jobName);
    } catch (...) {
        delete backEnd;
        throw;
    }
    delete backEnd;
}
