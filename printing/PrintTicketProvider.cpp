/*
 * Serves print ticket requests through the system's provider library, loaded at run time, and
 * falls back to a GDI-based source where that library cannot serve the printer. OpenProvider does
 * the checking: it returns a working object, returns null to ask for the fallback, or throws. The
 * PrintTicket functions open a source for one call, use it and delete it, so no provider stays
 * open between their calls. The streams they return must therefore outlive the source that made
 * them.
 */
#include "printing/PrintTicketProvider.h"
#include <initializer_list>
#include <new>
#include "foundation/BStr.h"
#include "foundation/Check.h"
#include "foundation/ComStream.h"
#include "printing/GdiPrintSchemaSource.h"

namespace {

// The provider's functions, exported by ordinal only.
using QuerySchemaVersionSupport = HRESULT(WINAPI*)(PCWSTR printerName, DWORD* maxVersion);
using OpenProviderFunction = HRESULT(WINAPI*)(PCWSTR printerName, DWORD version, HANDLE* provider);
using CloseProvider = HRESULT(WINAPI*)(HANDLE provider);
using GetPrintCapabilitiesFunction = HRESULT(WINAPI*)(HANDLE provider, IStream* ticket, IStream* capabilities,
                                                      BSTR* errorMessage);
using ConvertDevModeFunction = HRESULT(WINAPI*)(HANDLE provider, ULONG size, DEVMODEW* devMode, int scope,
                                                IStream* ticket);

const WORD QueryOrdinal = 1;
const WORD OpenOrdinal = 2;
const WORD CloseOrdinal = 4;
const WORD CapabilitiesOrdinal = 6;
const WORD ConvertOrdinal = 9;

FARPROC Ordinal(HMODULE module, WORD ordinal)
{
    // GetProcAddress reads its name argument as an ordinal when only the low 16 bits are set, so
    // ordinal 9 travels as the pointer value 9.
    return GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)));
}

template <class F>
F Function(FARPROC address)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(address));
}

// The caller owns one reference to the source; this deletes it on every path.
class SourceHolder {
public:
    explicit SourceHolder(IPrintSchemaSource* source) : source(source) {}
    ~SourceHolder() { delete source; }
    IPrintSchemaSource* operator->() const { return source; }

private:
    IPrintSchemaSource* source;
};

}

// Takes over the library reference and the open handle. The lookups go unchecked because
// OpenProvider has already found these ordinals in the module.
PrintTicketProvider::PrintTicketProvider(HMODULE module, HANDLE provider)
    : module(module),
      provider(provider),
      closeFunction(Ordinal(module, CloseOrdinal)),
      convertFunction(Ordinal(module, ConvertOrdinal)),
      capabilitiesFunction(Ordinal(module, CapabilitiesOrdinal))
{
}

PrintTicketProvider::~PrintTicketProvider()
{
    // The close function lives in the library, so the handle must be closed before the library is
    // released.
    Function<CloseProvider>(closeFunction)(provider);
    FreeLibrary(module);
}

PrintTicketProvider* PrintTicketProvider::OpenProvider(const wstring& printerName)
{
    HMODULE module = LoadLibraryW(L"prntvpt.dll");
    if (module == nullptr) {
        return nullptr;
    }
    auto query = Function<QuerySchemaVersionSupport>(Ordinal(module, QueryOrdinal));
    bool complete = query != nullptr;
    for (WORD ordinal : {OpenOrdinal, CloseOrdinal, CapabilitiesOrdinal, ConvertOrdinal}) {
        complete = complete && Ordinal(module, ordinal) != nullptr;
    }
    DWORD version = 0;
    // A missing function counts as E_NOTIMPL, the same answer the query itself may give, so both
    // cases end in null and the fallback.
    HRESULT hr = complete ? query(printerName.c_str(), &version) : E_NOTIMPL;
    if (hr == E_NOTIMPL) {
        FreeLibrary(module);
        return nullptr;
    }
    HANDLE provider = nullptr;
    if (SUCCEEDED(hr)) {
        hr = Function<OpenProviderFunction>(Ordinal(module, OpenOrdinal))(printerName.c_str(), version, &provider);
    }
    if (FAILED(hr)) {
        FreeLibrary(module);
        throw Exception(static_cast<DWORD>(hr));
    }
    // Until the object exists no destructor would clean up, so a failed allocation has to close
    // the handle and release the library by hand.
    PrintTicketProvider* result = new (std::nothrow) PrintTicketProvider(module, provider);
    if (result == nullptr) {
        Function<CloseProvider>(Ordinal(module, CloseOrdinal))(provider);
        FreeLibrary(module);
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    return result;
}

IStream* PrintTicketProvider::ConvertDevModeToPrintTicket(const DEVMODEW* devMode, int scope)
{
    CheckArg(devMode != nullptr);
    OutputComStream ticket;
    ticket.create();
    // The driver's private data follows the public structure, so the size covers both: 220 bytes
    // plus 1000 extra are passed as 1220.
    CheckHr(Function<ConvertDevModeFunction>(convertFunction)(
        provider, devMode->dmSize + devMode->dmDriverExtra, const_cast<DEVMODEW*>(devMode), scope, ticket.get()));
    return ticket.detach();
}

IStream* PrintTicketProvider::GetPrintCapabilities(IStream* ticket)
{
    CheckArg(ticket != nullptr);
    OutputComStream capabilities;
    capabilities.create();
    BStr errorMessage;
    // The error text is freed by its owner whether or not the call failed.
    CheckHr(Function<GetPrintCapabilitiesFunction>(capabilitiesFunction)(provider, ticket, capabilities.get(),
                                                                         errorMessage.address()));
    return capabilities.detach();
}

IPrintSchemaSource* PrintTicket::OpenSource(const wstring& printerName)
{
    // Only null leads to the fallback; an exception from OpenProvider passes on to the caller.
    IPrintSchemaSource* provider = PrintTicketProvider::OpenProvider(printerName);
    if (provider != nullptr) {
        return provider;
    }
    return CheckAlloc(new (std::nothrow) GdiPrintSchemaSource(printerName));
}

IStream* PrintTicket::ConvertDevModeToPrintTicket(const wstring& printerName, const DEVMODEW* devMode, int scope)
{
    CheckArg(devMode != nullptr);
    SourceHolder source(OpenSource(printerName));
    return source->ConvertDevModeToPrintTicket(devMode, scope);
}

IStream* PrintTicket::GetPrintCapabilities(const wstring& printerName, IStream* ticket)
{
    CheckArg(ticket != nullptr);
    LARGE_INTEGER zero = {};
    // A ticket that was just written has its position at the end, so it is rewound before the
    // source reads it.
    CheckHr(ticket->Seek(zero, STREAM_SEEK_SET, nullptr));
    SourceHolder source(OpenSource(printerName));
    return source->GetPrintCapabilities(ticket);
}
