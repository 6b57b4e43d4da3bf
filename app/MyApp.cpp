#include "app/MyApp.h"
#include <commctrl.h>
#include <d2d1.h>
#include "app/ApplicationInfo.h"
#include "app/ConsoleMessage.h"
#include "app/MyMainWindow.h"
#include "app/OleSession.h"
#include "app/QCapture.h"
#include "app/RemoteCommand.h"
#include "app/RemoteListener.h"
#include "foundation/Check.h"
#include "framework/DrawingFactory.h"
#include "framework/Monitor.h"
#include "framework/WindowClass.h"
#include "imaging/DecoderProcess.h"
#include "resources/resource.h"

MyApp::MyApp()
{
    try {
        ApplicationInfo info(moduleDirectory + moduleFileName);
        // The base class has already named the mutex after the file, so replacing applicationName
        // here does not affect the check for a running copy.
        applicationName = info.productName;
        versionText = MakeVersionText(info.productVersion);
        legalText = info.legalText;
    } catch (const Exception& error) {
        ShowError(error);
        throw;
    }
}

MyApp::~MyApp() = default;

wstring MyApp::MakeVersionText(const wstring& productVersion)
{
    wstringArray fields;
    // Spaces go first, so "3, 1, 4" splits into 3, 1 and 4 and gives "3.14".
    fields.split(productVersion.replace(L" ", L""), L",");
    if (fields.count() < 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        throw Exception(ERROR_INVALID_PARAMETER);
    }
    // One "." only: "2,10,5" reads 2.105, and a fourth field is ignored.
    return fields.get(0) + L"." + fields.get(1) + fields.get(2);
}

Rect MyApp::MainWindowRect(const Rect& workArea, float dpiX, float dpiY)
{
    // Dots per centimetre are cut to a whole number before the multiplication: 96 DPI gives 37, so
    // 444 wide and 333 high.
    LONG width = static_cast<LONG>(static_cast<double>(dpiX) / 2.54) * 12;
    LONG height = static_cast<LONG>(static_cast<double>(dpiY) / 2.54) * 9;
    return Rect(workArea.right - width, workArea.bottom - height, workArea.right, workArea.bottom);
}

Rect MyApp::InitialMainWindowRect()
{
    Rect workArea = MonitorWorkArea(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY));
    // The factory serves only to read the desktop DPI and is released right after.
    ID2D1Factory* factory = nullptr;
    CheckHr(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                              reinterpret_cast<void**>(&factory)));
    FLOAT dpiX = 0;
    FLOAT dpiY = 0;
    factory->GetDesktopDpi(&dpiX, &dpiY);
    factory->Release();
    return MainWindowRect(workArea, dpiX, dpiY);
}

int MyApp::RunMainWindow(HWND window)
{
    // The property marks the window that a second start hands over to.
    SetPropW(window, applicationName.c_str(), reinterpret_cast<HANDLE>(1));
    if (!IsWindow(window)) {
        throw Exception(ERROR_INVALID_WINDOW_HANDLE);
    }
    ShowWindow(window, SW_SHOWDEFAULT);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(window);
    HACCEL accelerators = CheckWin32(LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(2000)));
    return RunMessageLoop(accelerators);
}

int MyApp::Run(const wstringArray& arguments)
{
    RemoteCommand::Kind remoteKind = RemoteCommand::None;
    if (RemoteCommand::IsRequest(arguments)) {
        wstring message;
        remoteKind = RemoteCommand::Parse(arguments, message);
        if (remoteKind == RemoteCommand::None) {
            WriteConsoleLine(applicationName + L": " + message);
            return 1;
        }
        // The running program's pipe first: it answers without this process loading the
        // user-interface library, which alone takes longer than the rest of the request.
        if (alreadyRunning) {
            switch (RemoteCommand::SendThroughPipe(RemoteCommand::PipeName(applicationName), remoteKind)) {
            case RemoteCommand::Taken:
                return 0;
            case RemoteCommand::NotTaken:
                WriteConsoleLine(applicationName + L": " + wstring::loadString(IDS_REMOTE_NOT_TAKEN));
                return 1;
            case RemoteCommand::NoPipe:
                break;
            }
        }
        // The mutex without a main window: a copy still starting (its window follows soon), or
        // a quick capture, which takes no requests; then this process becomes the program.
        HWND running = RemoteCommand::FindMainWindow(applicationName, applicationName);
        for (int wait = 0; running == nullptr && alreadyRunning && wait < 50; ++wait) {
            Sleep(100);
            running = RemoteCommand::FindMainWindow(applicationName, applicationName);
        }
        if (running != nullptr) {
            if (RemoteCommand::Send(running, remoteKind)) {
                return 0;
            }
            WriteConsoleLine(applicationName + L": " + wstring::loadString(IDS_REMOTE_NOT_TAKEN));
            return 1;
        }
    } else if (arguments.count() > 0) {
        // OLE outlives the capture's document; it starts only when there is something to do.
        OleSession ole;
        QCapture capture;
        int result = 1;
        if (capture.Parse(arguments)) {
            if (!ole.Start()) {
                return -1;
            }
            result = capture.Run();
        }
        if (!capture.message.isEmpty()) {
            WriteConsoleLine(applicationName + L": " + capture.message);
        }
        return result;
    }
    OleSession ole;
    try {
        // The main window's class; a second start registers it too, as it stays unused there.
        WindowClass mainClass;
        mainClass.Register(applicationName.c_str(), 1000, nullptr, 101, 101);
        if (alreadyRunning && remoteKind == RemoteCommand::None) {
            BringRunningCopyForward(applicationName);
            return 0;
        }
        // The windows' frames share one drawing device, made on a thread of its own beside the
        // rest of the start and ready before any window shows: made later, it would hold up the
        // first frame drawn over an image and the first selection, and on some systems its
        // making briefly takes the windows shown off the screen. Held until they are gone.
        DComp2d::DrawingFactory drawing;
        DComp2d::DrawingWarmUp warmUp(drawing);
        // What only the windows need, started once it is sure that this process shows them.
        INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
        if (!ole.Start() || !InitCommonControlsEx(&controls)) {
            return -1;
        }
        Rect rect = InitialMainWindowRect();
        // Dropped and pasted files are decoded in a worker process of this same program, so
        // that a decoder's own fault cannot end the program and lose the image.
        DecoderProcess outsideDecoder(moduleDirectory + moduleFileName);
        MyMainWindow mainWindow;
        mainWindow.SetOutsideDecoder(outsideDecoder);
        // Started now, beside the window's start, so that the first drop does not wait for it
        // (the start of a worker takes about 100 to 200 ms, the call here about 20 ms). When it
        // cannot be started, the first drop tries again and says why.
        try {
            outsideDecoder.Start();
        } catch (const Exception&) {
        }
        std::wstring settingsPath = Settings::DefaultPath();
        Settings settings = Settings::Load(settingsPath);
        // The last rectangle, when it still lies on a monitor.
        if (settings.hasWindowRect && MonitorFromRect(&settings.windowRect, MONITOR_DEFAULTTONULL) != nullptr) {
            rect = Rect(settings.windowRect.left, settings.windowRect.top, settings.windowRect.right,
                        settings.windowRect.bottom);
        }
        mainWindow.UseSettings(settingsPath, settings);
        mainWindow.Create(0, mainClass, applicationName.c_str(), WS_OVERLAPPEDWINDOW, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top);
        // Requests of later starts; without the pipe (its name taken by another process) they
        // still come as the window's message.
        RemoteListener listener;
        const HWND window = mainWindow.GetHandle();
        try {
            listener.Start(RemoteCommand::PipeName(applicationName), [&mainWindow, window](RemoteCommand::Kind kind) {
                return mainWindow.RequestRemoteFrom(window, kind);
            });
        } catch (const Exception&) {
        }
        if (remoteKind != RemoteCommand::None) {
            mainWindow.RequestRemote(remoteKind);
        }
        warmUp.Finish();
        return RunMainWindow(mainWindow.GetHandle());
    } catch (const Exception& error) {
        ShowError(error);
        throw;
    }
}
