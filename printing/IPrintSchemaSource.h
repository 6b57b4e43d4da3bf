#pragma once
#include <windows.h>
#include <objidl.h>

// Where a printer's Print Schema documents come from: the platform's print ticket provider,
// or the program's own source built on GDI where the provider cannot serve the printer.
// Every stream returned is a new reference owned by the caller.
class IPrintSchemaSource {
public:
    virtual ~IPrintSchemaSource() = default;
    // The print ticket for `devMode` at `scope` (0 page, 1 document, 2 job).
    virtual IStream* ConvertDevModeToPrintTicket(const DEVMODEW* devMode, int scope) = 0;
    // The print capabilities that go with `ticket` (read from its start).
    virtual IStream* GetPrintCapabilities(IStream* ticket) = 0;
};
