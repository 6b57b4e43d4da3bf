/*
 * Prints a package through the platform's XPS print service. The package is first serialised into
 * a memory stream, then xpsprint.dll is loaded, a job is started, and the bytes are copied into
 * the job's document stream until the measured size is used up. Closing that stream ends the
 * document. A failing step throws, and the wrappers release what was acquired up to then.
 */
#include "printing/XpsPrintJob.h"
#include <xpsprint.h>
#include "foundation/Check.h"
#include "printing/ComRef.h"

namespace {

const CLSID XpsObjectFactoryClass = {0xE974D26D, 0x3D9B, 0x4D47, {0x88, 0xCC, 0x38, 0x72, 0xF2, 0xDC, 0x35, 0x85}};
const IID XpsObjectFactoryInterface = {0xF9B2A685, 0xA50D, 0x4FC2, {0xB7, 0x64, 0xB5, 0x6E, 0x09, 0x3E, 0xA0, 0xCA}};

using StartJob = HRESULT(WINAPI*)(LPCWSTR printerName, LPCWSTR jobName, LPCWSTR outputFileName,
                                  HANDLE progressEvent, HANDLE completionEvent, UINT8* printablePagesOn,
                                  UINT32 printablePagesOnCount, IXpsPrintJob** job,
                                  IXpsPrintJobStream** documentStream, IXpsPrintJobStream** printTicketStream);

// Holds a loaded module for one scope. The constructor throws when loading fails, so the
// destructor has a valid handle to free.
class Library {
public:
    explicit Library(const wchar_t* name) : module(LoadLibraryW(name))
    {
        if (module == nullptr) {
            ThrowLastError();
        }
    }
    ~Library() { FreeLibrary(module); }
    HMODULE get() const { return module; }

private:
    HMODULE module;
};

}

bool XpsPrintJob::IsAvailable()
{
    // The print path is only sound where the object model it belongs to is installed.
    IUnknown* factory = nullptr;
    // Creating the object is the whole probe. COM must be initialised on the calling thread,
    // otherwise this fails and the answer is false.
    HRESULT hr = CoCreateInstance(XpsObjectFactoryClass, nullptr, CLSCTX_INPROC_SERVER, XpsObjectFactoryInterface,
                                  reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && factory != nullptr) {
        factory->Release();
        return true;
    }
    return false;
}

void XpsPrintJob::Print(const Xps::Package& package, const wstring& printerName, const wstring& jobName)
{
    // The whole package is built before the job starts, so a failure leaves no job behind.
    ComRef<IStream> bytes;
    CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, bytes.address()));
    package.WriteToStream(bytes.get());
    STATSTG stat = {};
    CheckHr(bytes->Stat(&stat, STATFLAG_NONAME));
    LARGE_INTEGER zero = {};
    // Writing left the position at the end; without the rewind the first Read would return
    // nothing.
    CheckHr(bytes->Seek(zero, STREAM_SEEK_SET, nullptr));

    // Declared before the document stream, so the stream is released before the module that
    // implements it is unloaded.
    Library xpsprint(L"xpsprint.dll");
    FARPROC address = GetProcAddress(xpsprint.get(), "StartXpsPrintJob");
    if (address == nullptr) {
        ThrowLastError();
    }
    auto start = reinterpret_cast<StartJob>(reinterpret_cast<void*>(address));
    ComRef<IXpsPrintJobStream> document;
    CheckHr(start(printerName.c_str(), jobName.c_str(), nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                  document.address(), nullptr));
    BYTE buffer[65536];
    // Copies in blocks of at most 64 KB: 150000 bytes go as 65536, 65536 and 18928. A read of zero
    // bytes throws, since `left` would otherwise never reach 0.
    for (ULONGLONG left = stat.cbSize.QuadPart; left > 0;) {
        ULONG read = 0;
        CheckHr(bytes->Read(buffer, sizeof(buffer), &read));
        if (read == 0) {
            throw Exception(static_cast<DWORD>(STG_E_READFAULT));
        }
        ULONG written = 0;
        CheckHr(document->Write(buffer, read, &written));
        left -= read;
    }
    CheckHr(document->Close());
}
