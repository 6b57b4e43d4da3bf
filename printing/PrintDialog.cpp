#include "printing/PrintDialog.h"
#include <cderr.h>
#include "foundation/Check.h"
#include "foundation/Decimal.h"
#include "printing/PrintSchema.h"
#include "printing/PrintTicketProvider.h"

// The structure's size the dialog expects of a 32-bit caller.
static_assert(sizeof(PRINTDLGW) == 66, "PRINTDLGW is packed");

namespace {

// Releases a stream on every path.
class StreamHolder {
public:
    // Takes over the caller's reference without adding one; the stream must not be null, since the
    // destructor calls Release on it.
    explicit StreamHolder(IStream* stream) : stream(stream) {}
    ~StreamHolder() { stream->Release(); }
    IStream* get() const { return stream; }

private:
    IStream* stream;
};

// GlobalLock for one scope; a block that cannot be locked is a bad argument.
template <class T>
class Locked {
public:
    // If the check throws, the destructor does not run, so a block that was never locked is not
    // unlocked.
    explicit Locked(HGLOBAL block) : block(block), data(static_cast<T*>(GlobalLock(block))) { CheckArg(data != nullptr); }
    ~Locked() { GlobalUnlock(block); }
    T* get() const { return data; }
    T* operator->() const { return data; }

private:
    HGLOBAL block;
    T* data;
};

}

PrintDialog::PrintDialog(DeferTag)
{
    Clear();
    // Zeroed so that both handles are null, which HasPrinter and FreeHandles take as holding no
    // printer.
    printDlg = PRINTDLGW();
    printDlg.lStructSize = sizeof(PRINTDLGW);
    printDlg.Flags = PD_RETURNDEFAULT;
}

PrintDialog::PrintDialog() : PrintDialog(Deferred)
{
    // The delegated constructor has finished by now, so if this throws the destructor still runs
    // and frees the handles.
    LoadDefault();
}

PrintDialog::~PrintDialog()
{
    FreeHandles();
}

void PrintDialog::FreeHandles()
{
    if (printDlg.hDevMode != nullptr) {
        GlobalFree(printDlg.hDevMode);
        printDlg.hDevMode = nullptr;
    }
    if (printDlg.hDevNames != nullptr) {
        GlobalFree(printDlg.hDevNames);
        printDlg.hDevNames = nullptr;
    }
}

void PrintDialog::Clear()
{
    printerName = wstring();
    mediaSizeName = wstring();
    landscape = false;
    pageWidth = pageHeight = 0;
    imageableOriginX = imageableOriginY = imageableWidth = imageableHeight = 0;
}

void PrintDialog::LoadDefault()
{
    FreeHandles();
    Clear();
    printDlg.hwndOwner = nullptr;
    printDlg.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgW(&printDlg)) {
        // The dialog reports why in its own code. With no printer at all the thread's error is
        // whatever the search left (under Wine, file not found), so that case says so itself;
        // otherwise the thread's error is what there is to show, and a failure must never be
        // reported with the code of success.
        const DWORD reason = CommDlgExtendedError();
        const DWORD error = GetLastError();
        if (reason == PDERR_NODEFAULTPRN || reason == PDERR_PRINTERNOTFOUND || error == 0) {
            throw Exception(ERROR_PRINTER_NOT_FOUND);
        }
        throw Exception(error);
    }
    Update();
}

float PrintDialog::MicrometresToUnits(const wstring& text)
{
    Decimal value;
    value.Parse(text);
    // An inch is 25400 micrometres, so 210000 gives about 793.7.
    return static_cast<float>(value.ToDouble() / 25400 * 96);
}

float PrintDialog::Property(const CollectionStringToString& properties, const wchar_t* name)
{
    // A missing property is a document without what the program needs: 87.
    return MicrometresToUnits(properties.get(name));
}

IStream* PrintDialog::GetPrintTicket(int scope) const
{
    Locked<DEVMODEW> devMode(printDlg.hDevMode);
    return PrintTicket::ConvertDevModeToPrintTicket(printerName, devMode.get(), scope);
}

void PrintDialog::Update()
{
    Clear();
    {
        Locked<DEVNAMES> names(printDlg.hDevNames);
        // The offset counts characters, not bytes, so the cast must come before the addition.
        printerName = reinterpret_cast<const wchar_t*>(names.get()) + names->wDeviceOffset;
    }
    {
        Locked<DEVMODEW> devMode(printDlg.hDevMode);
        // Has to be set before ReadTicket, which uses it to decide which side is the width.
        landscape = devMode->dmOrientation == DMORIENT_LANDSCAPE;
    }

    {
        StreamHolder ticket(GetPrintTicket(2));
        PrintSchema schema(ticket.get());
        ReadTicket(schema);
    }
    StreamHolder jobTicket(GetPrintTicket(2));
    StreamHolder capabilities(PrintTicket::GetPrintCapabilities(printerName, jobTicket.get()));
    PrintSchema schema(capabilities.get());
    ReadCapabilities(schema);
}

void PrintDialog::ReadTicket(const PrintSchema& schema)
{
    wstringArray options = schema.GetOptions(PrintSchema::MakePath(L"psk:PageMediaSize"));
    if (options.count() > 0) {
        mediaSizeName = options.get(0);
        CollectionStringToString properties =
            schema.GetProperties(PrintSchema::MakePath(L"psk:PageMediaSize", mediaSizeName.c_str()));
        float width = Property(properties, L"psk:MediaSizeWidth");
        float height = Property(properties, L"psk:MediaSizeHeight");
        // The ticket gives portrait sizes; A4 in landscape becomes about 1122.5 x 793.7.
        pageWidth = landscape ? height : width;
        pageHeight = landscape ? width : height;
    }
}

void PrintDialog::ReadCapabilities(const PrintSchema& schema)
{
    CollectionStringToString area =
        schema.GetProperties(PrintSchema::MakePath(L"psk:PageImageableSize", L"psk:ImageableArea"));
    imageableOriginX = Property(area, L"psk:OriginWidth");
    imageableOriginY = Property(area, L"psk:OriginHeight");
    imageableWidth = Property(area, L"psk:ExtentWidth");
    imageableHeight = Property(area, L"psk:ExtentHeight");
}
