#include "app/QCapture.h"
#include <exception>
#include <initializer_list>
#include <wincodec.h>
#include <commdlg.h>
#include <cderr.h>
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ExtensionRule.h"
#include "app/Warning.h"
#include "capture/ElementFinder.h"
#include "capture/TargetWindow.h"
#include "foundation/Exception.h"
#include "foundation/Path.h"
#include "printing/Print.h"
#include "resources/resource.h"

QCapture::QCapture()
    : topWindow(false), zoomPercent(100), save(false), print(false), copy(false)
{
}

QCapture::~QCapture() = default;

namespace {

wstringArray Names(std::initializer_list<const wchar_t*> names)
{
    wstringArray result;
    for (const wchar_t* name : names) {
        result.add(wstring(name));
    }
    return result;
}

// The program's text id with %1 replaced by what; what alone where the module has no texts.
wstring Text(UINT id, const wstring& what = wstring())
{
    try {
        return wstring::loadString(id).replace(L"%1", what.c_str());
    } catch (const Exception&) {
        return what;
    }
}

}  // namespace

unsigned int QCapture::ZoomPercentFor(const wstring& value)
{
    const LONG lowest = 50;
    const LONG highest = 400;
    wstring text = value.trim();
    if (text.isEmpty()) {
        return lowest;
    }
    OLECHAR* chars = const_cast<OLECHAR*>(text.c_str());
    LONG number = 0;
    HRESULT hr = VarI4FromStr(chars, LOCALE_USER_DEFAULT, 0, &number);
    if (hr == DISP_E_OVERFLOW) {
        // Too many digits for a 32-bit number: the end on the number's side.
        double wide = 0;
        bool negative = SUCCEEDED(VarR8FromStr(chars, LOCALE_USER_DEFAULT, 0, &wide))
                            ? wide < 0
                            : (text.c_str()[0] == L'-' || text.c_str()[0] == L'(');
        return negative ? lowest : highest;
    }
    if (FAILED(hr) || number < lowest) {
        return lowest;
    }
    return number > highest ? highest : static_cast<unsigned int>(number);
}

bool QCapture::Parse(const wstringArray& arguments)
{
    topWindow = false;
    zoomPercent = 100;
    save = false;
    print = false;
    copy = false;
    message = wstring();

    CommandLine commandLine(arguments, Names({L"t", L"z", L"s", L"p", L"c"}), Names({L"z", L"s"}));
    if (!commandLine.FirstUnknownOption().isEmpty()) {
        message = Text(IDS_CMDLINE_UNKNOWN, commandLine.FirstUnknownOption());
        return false;
    }
    topWindow = commandLine.HasOption(L"t");
    if (commandLine.HasOption(L"z")) {
        zoomPercent = ZoomPercentFor(commandLine.GetValue(L"z"));
    }
    if (commandLine.HasOption(L"s")) {
        save = true;
        savePath = commandLine.GetValue(L"s");
        if (savePath.isEmpty()) {
            message = Text(IDS_CMDLINE_NO_FILE);
            return false;
        }
    }
    print = commandLine.HasOption(L"p");
    copy = commandLine.HasOption(L"c");
    if (!(save || print || copy)) {
        message = Text(IDS_CMDLINE_NOTHING);
        return false;
    }
    return true;
}

void QCapture::CaptureTopWindowOrScreen()
{
    if (topWindow) {
        Rect rect;
        HWND window = ElementFinder::FindTopWindow(rect, nullptr);
        if (window != nullptr) {
            // Neither waits for the window's own thread: a program that has stopped answering
            // is taken as the screen shows it.
            RaiseTarget(window);
            // Topmost only for the grab, so that nothing covers the window meanwhile.
            TopmostForGrab topmost(window, true);
            document.Capture(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
            return;
        }
    }
    document.Capture(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

int QCapture::Run()
{
    message = wstring();
    // What is being done, for the line that says what failed.
    wstring step = Text(IDS_CMDLINE_CAPTURE_FAILED);
    bool printing = false;
    try {
        CaptureTopWindowOrScreen();
        if (document.IsEmpty()) {
            message = step;
            return 1;
        }
        document.zoomFactors[document.zoomIndex] = static_cast<double>(zoomPercent) / 100.0;
        if (save) {
            step = Text(IDS_CMDLINE_SAVE_FAILED, savePath);
            Path path(savePath);
            document.SaveFile(path.FullText(), ContainerFormatForExtension(path.Extension()));
        }
        if (print) {
            // The default printer, in image pixels; printing never applies the zoom.
            step = Text(IDS_CMDLINE_PRINT_FAILED);
            printing = true;
            wstring jobName = Application::current ? Application::current->applicationName : wstring();
            Print job(&document, nullptr, jobName);
            job.Run(3);
            printing = false;
        }
        if (copy) {
            step = Text(IDS_CMDLINE_COPY_FAILED);
            document.CopyToClipboard(nullptr, nullptr);
        }
        return 0;
    } catch (const Exception& error) {
        // Without a default printer the print dialog's own error says so; the thread's error
        // code that comes with it says nothing useful.
        bool noPrinter = printing && CommDlgExtendedError() == PDERR_NODEFAULTPRN;
        message = step + L" " + (noPrinter ? Text(IDS_CMDLINE_NO_PRINTER) : WarningLine(error));
        return 1;
    } catch (const std::exception&) {
        // Memory running out in the standard library is a failed capture too, never a crash.
        message = step + L" " + WarningLine(Exception(ERROR_NOT_ENOUGH_MEMORY));
        return 1;
    }
}
