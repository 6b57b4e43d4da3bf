/*
 * Turns command-line options into one unattended capture. Parse fills the option members, and Run
 * reads them later, so Parse has to come first. Run takes the pixels into document once, and
 * saving, printing and copying all work from that same image. Exceptions of the two caught kinds
 * end in Run as exit code 1.
 */
#include "app/QCapture.h"
#include <exception>
#include <wincodec.h>
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ExtensionRule.h"
#include "capture/ElementFinder.h"
#include "foundation/Exception.h"
#include "foundation/Path.h"
#include "printing/Print.h"

QCapture::QCapture()
    : topWindow(false), zoomPercent(100), save(false), print(false), copy(false)
{
}

QCapture::~QCapture() = default;

bool QCapture::Parse(const wstringArray& arguments)
{
    // Back to the constructor's defaults: zoomPercent and save are assigned below only when their
    // option is present, so a second call would otherwise keep earlier values.
    topWindow = false;
    zoomPercent = 100;
    save = false;
    print = false;
    copy = false;

    CommandLine commandLine(arguments);
    topWindow = commandLine.HasOption(L"t");
    if (commandLine.HasOption(L"z")) {
        // Compared unsigned: a negative value ends at 400, an unreadable one (0) at 50.
        zoomPercent = static_cast<unsigned int>(commandLine.GetValue(L"z").toInt());
        if (zoomPercent < 50) {
            zoomPercent = 50;
        } else if (zoomPercent > 400) {
            zoomPercent = 400;
        }
    }
    if (commandLine.HasOption(L"s")) {
        save = true;
        savePath = commandLine.GetValue(L"s");
        // An s option without a path fails the whole parse, even if p or c is also given.
        if (savePath.isEmpty()) {
            return false;
        }
    }
    print = commandLine.HasOption(L"p");
    copy = commandLine.HasOption(L"c");
    // The t and z options only shape the capture, so on their own they give false.
    return save || print || copy;
}

void QCapture::CaptureTopWindowOrScreen()
{
    if (topWindow) {
        Rect rect;
        HWND window = ElementFinder::FindTopWindow(rect, nullptr);
        // With no window found, control drops out of this block to the whole-screen capture.
        if (window != nullptr) {
            BringWindowToTop(window);
            // Read before the style changes, because a window that was already topmost must not
            // lose that state afterwards.
            bool wasTopmost = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            // Topmost only for the grab, so that nothing covers the window meanwhile.
            if (!wasTopmost) {
                SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            }
            // Capture takes an origin and a size, while rect holds edges: left 100 and right 900
            // give a width of 800.
            document.Capture(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
            if (!wasTopmost) {
                SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            }
            return;
        }
    }
    // The origin is queried because it is negative when a monitor lies left of or above the
    // primary one.
    document.Capture(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

int QCapture::Run()
{
    try {
        CaptureTopWindowOrScreen();
        if (document.IsEmpty()) {
            return 1;
        }
        // Dividing by 100.0 keeps the fraction, so 150 percent becomes 1.5. It is stored before
        // any output is made.
        document.zoomFactors[document.zoomIndex] = static_cast<double>(zoomPercent) / 100.0;
        if (save) {
            Path path(savePath);
            document.SaveFile(path.FullText(), ContainerFormatForExtension(path.Extension()));
        }
        if (print) {
            // The default printer, in image pixels; printing never applies the zoom.
            wstring jobName = Application::current ? Application::current->applicationName : wstring();
            Print job(&document, nullptr, jobName);
            job.Run(3);
        }
        if (copy) {
            document.CopyToClipboard(nullptr, nullptr);
        }
        return 0;
    } catch (const Exception&) {
        return 1;
    } catch (const std::exception&) {
        // Memory running out in the standard library is a failed capture too, never a crash.
        return 1;
    }
}
