#pragma once
#include "foundation/wstring.h"
#include "printing/IPrintSchemaSource.h"

// The platform's print ticket provider for one printer: prntvpt.dll, called by ordinal, and
// one open provider handle, closed by the destructor.
class PrintTicketProvider : public IPrintSchemaSource {
public:
    PrintTicketProvider(const PrintTicketProvider&) = delete;
    PrintTicketProvider& operator=(const PrintTicketProvider&) = delete;
    ~PrintTicketProvider() override;

    // Asks for the highest schema version the printer supports and opens a provider with it.
    // Null when the platform cannot say (no provider library or function, E_NOTIMPL); any
    // other failure throws its HRESULT.
    static PrintTicketProvider* OpenProvider(const wstring& printerName);

    IStream* ConvertDevModeToPrintTicket(const DEVMODEW* devMode, int scope) override;
    IStream* GetPrintCapabilities(IStream* ticket) override;

private:
    PrintTicketProvider(HMODULE module, HANDLE provider);

    HMODULE module;
    HANDLE provider;
    // Looked up once the library is known to have them all.
    FARPROC closeFunction;
    FARPROC convertFunction;
    FARPROC capabilitiesFunction;
};

// The print ticket calls of the print dialog, on whichever source serves the printer.
namespace PrintTicket {

// The provider for the printer, or the program's own source where there is none.
IPrintSchemaSource* OpenSource(const wstring& printerName);
// A null device mode: 87.
IStream* ConvertDevModeToPrintTicket(const wstring& printerName, const DEVMODEW* devMode, int scope);
// A null ticket: 87.
IStream* GetPrintCapabilities(const wstring& printerName, IStream* ticket);

}
