#include "app/MyMainWindow.h"
#include <commctrl.h>
#include <shellapi.h>
#include <memory>
#include <new>
#include "app/Application.h"
#include "app/DlgVersion.h"
#include "app/MenuState.h"
#include "app/RemoteCommand.h"
#include "app/Saving.h"
#include "app/StatusText.h"
#include "app/Warning.h"
#include "capture/ElementFinder.h"
#include "capture/RepaintWait.h"
#include "capture/TargetWindow.h"
#include "capture/WindowBounds.h"
#include "foundation/Check.h"
#include "imaging/ClipboardDib.h"
#include "imaging/ComAttach.h"
#include "framework/FrameBuffer.h"
#include "framework/Monitor.h"
#include "framework/PopMenu.h"
#include "framework/ScrollableControl.h"
#include "framework/NumericEdit.h"
#include "framework/WaitCursor.h"
#include "imaging/DynamicLinkLibrary.h"
#include "imaging/ImageListGenerator.h"
#include "printing/Print.h"
#include "resources/resource.h"

namespace {

const wchar_t* ApplicationName()
{
    return Application::current->applicationName.c_str();
}

HINSTANCE Module()
{
    return GetModuleHandleW(nullptr);
}

// The unit commands 1204-1207 in order: the view's unit mode and the reference resolution
// the mode scales to (0 for none).
const struct {
    int unitMode;
    float referenceDpi;
} units[] = {{3, 0}, {4, 96}, {5, 72}, {0, 0}};

// The ten toolbar buttons: command (0 a separator), image and tool tip.
const struct {
    int command;
    int image;
    UINT tip;
} buttons[] = {
    {ID_FILE_SAVEAS, 0, IDS_TIP_SAVEAS},          {ID_FILE_PRINT, 1, IDS_TIP_PRINT},
    {0, 0, 0},                                    {ID_CAPTURE_REGION, 2, IDS_TIP_REGION},
    {ID_CAPTURE_TOPWINDOW, 3, IDS_TIP_TOPWINDOW}, {ID_CAPTURE_WINDOW, 4, IDS_TIP_WINDOW},
    {ID_CAPTURE_ELEMENT, 5, IDS_TIP_ELEMENT},     {ID_CAPTURE_SCREEN, 6, IDS_TIP_SCREEN},
    {0, 0, 0},                                    {ID_VIEW_HIDE, 7, IDS_TIP_HIDE},
};

// Fires once after start-up: the overlay is made ready (the delays use timers 1 and 2).
const UINT_PTR PrepareOverlayTimer = 3;

// After a grab, also a failed one, the main window comes back.
class ShowAfterGrab {
public:
    explicit ShowAfterGrab(HWND window) : window(window) {}
    // Posted, so the window returns only after the handler that holds this object has ended and
    // its Refresh is done; the destructor runs on an exception as well.
    ~ShowAfterGrab() { PostMessageW(window, MyMainWindow::ShowAndRaiseMessage, 0, 0); }

private:
    HWND window;
};

}  // namespace

MyMainWindow::MyMainWindow()
    : busy(delay),
      unitIndex(0),
      previousToolbarImages(nullptr),
      previousDisabledImages(nullptr),
      document(CheckAlloc(new (std::nothrow) ImageStore)),
      printDialog(PrintDialog::Deferred)
{
    try {
        overlayClass.Register(L"CaptureWindow", 0, nullptr, 0, 0);
    } catch (const Exception& e) {
        // A second main window of the same process finds the class there already.
        if (e.code != ERROR_CLASS_ALREADY_EXISTS) {
            throw;
        }
        overlayClass.name = L"CaptureWindow";
    }
}

MyMainWindow::~MyMainWindow() = default;

void MyMainWindow::UseSettings(const std::wstring& path, const Settings& values)
{
    settingsPath = path;
    settings = values;
}

int MyMainWindow::UnitMode() const
{
    return units[unitIndex].unitMode;
}

void MyMainWindow::OnException(const Exception& exception)
{
    BusyState::Modal modal(busy, hwnd);
    ShowWarning(hwnd, ApplicationName(), exception);
}

// ---------------------------------------------------------------- creation and layout

LRESULT MyMainWindow::OnCreate()
{
    try {
        DragAcceptFiles(hwnd, TRUE);
        saveDialog.SetOwner(hwnd);
        printDialog.printDlg.hwndOwner = hwnd;
        defaultExtension = L"png";
        saveDialog.SetDefaultExtension(L"png");
        saveDialog.SetFilter(wstring::loadString(IDS_SAVE_FILTER).c_str());

        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&controls);
        NumericEdit::RegisterClass();
        ScrollableControl::RegisterClass();

        CreateBars();
        statusBar.Create(hwnd, StatusbarId, SBARS_SIZEGRIP | CCS_BOTTOM);
        view.Create(hwnd, ViewId, Rect(), 0, 0);
        view.SetUnitMode(3);
        view.Subclass();
        view.SetEditor(&tools, this);
        try {
            drawing.reset(new (std::nothrow) AnnotationRenderer);
        } catch (const Exception&) {
            // Each document then makes its own when it first draws, and reports a failure there.
        }
        document->ShareDrawing(drawing);
        tools.SetTextLayout(drawing.get());
        // The view draws the shapes over the image itself, so a drag redraws only what changed.
        view.SetDrawing(drawing.get());
        history.Record(document->Snapshot());

        AddHotKey(1, MOD_CONTROL, VK_F11);
        AddHotKey(2, MOD_CONTROL | MOD_SHIFT, VK_F11);
        AddHotKey(3, MOD_CONTROL, VK_F12);
        AddHotKey(4, MOD_CONTROL | MOD_SHIFT, VK_F12);

        ApplySettings();
        SendSize();
        Refresh();
        view.SetFocus();

        Rect screen = VirtualScreenRect();
        overlay.Create(DComp2d::RendererExStyle(), overlayClass, L"", WS_POPUP, screen.left, screen.top, 0, 0);
        overlay.ownerWindow = hwnd;
        // About a second after start-up, once the window has been drawn and shown (a timer comes
        // after every paint, and its second tick after the thread has waited for messages, when
        // some systems put the drawn window on the screen), the overlay makes its surface, so
        // that the first selection shows as quickly as the later ones.
        SetTimer(hwnd, PrepareOverlayTimer, 500, nullptr);
        return 0;
    } catch (const Exception&) {
        return -1;
    }
}

namespace {

// The toolbar's images exist drawn at these sizes, each with its strip of the capture buttons.
const struct {
    int pixels;
    UINT strip;
} toolbarSizes[] = {{32, IDB_TOOLBAR}, {48, IDB_TOOLBAR_48}, {64, IDB_TOOLBAR_64}};

}  // namespace

int MyMainWindow::ToolbarImageSize(int dpi)
{
    // The largest drawn size that 32 pixels scaled to the DPI holds: never a stretched image.
    int pixels = toolbarSizes[0].pixels;
    for (const auto& size : toolbarSizes) {
        if (size.pixels * 96 <= 32 * dpi) {
            pixels = size.pixels;
        }
    }
    return pixels;
}

void MyMainWindow::MakeToolbarImages(int pixels, ImageList& normal, ImageList& disabled)
{
    UINT strip = IDB_TOOLBAR;
    for (const auto& size : toolbarSizes) {
        strip = size.pixels == pixels ? size.strip : strip;
    }
    DynamicLinkLibrary imageres;
    imageres.Load(L"imageres.dll");
    ImageListGenerator generator(pixels);
    // Where the system's icon library is missing, the program's own icons stand in.
    generator.AddIcon(imageres.Get(), 28, Module(), IDI_TOOLBAR_SAVE);
    generator.AddIcon(imageres.Get(), 51, Module(), IDI_TOOLBAR_PRINT);
    IntArray frames;
    for (int i = 0; i < 6; ++i) {
        frames.add(i);
    }
    generator.AddBitmapStrip(Module(), strip, frames);
    generator.Generate(normal, disabled);
}

void MyMainWindow::FitToolbar()
{
    // The band grows to the buttons' height, and the tips follow the buttons.
    toolbar.Send(TB_AUTOSIZE, 0, 0);
    REBARBANDINFOW band = {};
    band.cbSize = 100;  // the band structure of common controls 6
    band.fMask = RBBIM_CHILDSIZE;
    band.cyMinChild = static_cast<UINT>(HIWORD(SendMessageW(toolbar.GetHandle(), TB_GETBUTTONSIZE, 0, 0)));
    rebar.SetBandInfo(band);
    HWND tips = toolbar.GetToolTips();
    for (size_t i = 0; tips != nullptr && i < std::size(buttons); ++i) {
        if (buttons[i].command == 0) {
            continue;
        }
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = toolbar.GetHandle();
        tool.uId = static_cast<UINT_PTR>(buttons[i].command);
        tool.rect = toolbar.GetItemRect(static_cast<int>(i));
        SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void MyMainWindow::CreateBars()
{
    toolbarImageSize = ToolbarImageSize(LayoutDpi());
    MakeToolbarImages(toolbarImageSize, toolbarImages, toolbarDisabledImages);

    // Each row as high as its own band: the tools' images are smaller than the toolbar's.
    rebar.Create(hwnd, RebarId, Rect(), 0, CCS_NODIVIDER | RBS_VARHEIGHT | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    toolbar.CreateToolbar(hwnd, ToolbarId, nullptr, 0, nullptr, 0, WS_CHILD | WS_VISIBLE | CCS_NODIVIDER);

    REBARBANDINFOW band = {};
    band.cbSize = 100;  // the band structure of common controls 6
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_STYLE;
    // The bands stay where they are: the layout sizes the first one to the window.
    band.fStyle = RBBS_NOGRIPPER;
    band.hwndChild = toolbar.GetHandle();
    band.cxMinChild = 0;
    band.cyMinChild = static_cast<UINT>(toolbar.GetClientRect().bottom);
    band.cx = static_cast<UINT>(GetClientRect().right);
    band.wID = ToolbarId;
    CheckWin32(rebar.InsertBand(band));

    previousToolbarImages = toolbar.SetImageList(toolbarImages.Get());
    previousDisabledImages = toolbar.SetDisabledImageList(toolbarDisabledImages.Get());

    TBBUTTON added[std::size(buttons)] = {};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        if (buttons[i].command == 0) {
            added[i].fsStyle = BTNS_SEP;
            continue;
        }
        added[i].iBitmap = buttons[i].image;
        added[i].idCommand = buttons[i].command;
        added[i].fsState = buttons[i].command == ID_FILE_PRINT ? 0 : TBSTATE_ENABLED;
        added[i].fsStyle = BTNS_BUTTON;
    }
    CheckWin32(toolbar.AddButtons(added, static_cast<int>(std::size(added))));
    AddToolTips();
    // The buttons' height is known only now.
    FitToolbar();
    Send(UpdateToolbarMessage, 0, 0);
    toolBand.Create(hwnd, rebar, toolbarImageSize, tools.tool);
}

void MyMainWindow::AddToolTips()
{
    // Not owned by this window: on some systems (Wine among them) a window that owns a tool-tip
    // window can no longer be made topmost, and the main window starts topmost. So the window
    // destroys it itself when it goes.
    HWND tips = CheckWin32(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                           Module(), nullptr));
    toolTips = tips;
    for (size_t i = 0; i < std::size(buttons); ++i) {
        if (buttons[i].command == 0) {
            continue;
        }
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = toolbar.GetHandle();
        tool.uId = static_cast<UINT_PTR>(buttons[i].command);
        tool.rect = toolbar.GetItemRect(static_cast<int>(i));
        tool.hinst = Module();
        tool.lpszText = MAKEINTRESOURCEW(buttons[i].tip);
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    toolbar.SetToolTips(tips);
}

int MyMainWindow::LayoutDpi() const
{
    if (dpi > 0) {
        return dpi;
    }
    int screenDpi = 96;
    if (HDC screen = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr)) {
        screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
        DeleteDC(screen);
    }
    return screenDpi;
}

void MyMainWindow::OnDpiChanged(int newDpi, const RECT* suggested)
{
    dpi = newDpi;
    // The view's units follow the monitor: its physical resolution where the system reports
    // one of its own, else the DPI the window was given.
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    SizeF monitorDpi(static_cast<float>(newDpi), static_cast<float>(newDpi));
    try {
        Size raw = MonitorDpi(monitor, MDT_RAW_DPI);
        Size effective = MonitorDpi(monitor, MDT_EFFECTIVE_DPI);
        if (raw.cx != effective.cx || raw.cy != effective.cy) {
            monitorDpi = SizeF(static_cast<float>(raw.cx), static_cast<float>(raw.cy));
        }
    } catch (const Exception&) {
    }
    view.SetMonitorDpi(monitorDpi);
    const int pixels = ToolbarImageSize(newDpi);
    if (pixels != toolbarImageSize) {
        ImageList normal;
        ImageList disabled;
        MakeToolbarImages(pixels, normal, disabled);
        toolbar.SetImageList(normal.Get());
        toolbar.SetDisabledImageList(disabled.Get());
        // The lists the toolbar had go now.
        toolbarImages.Swap(normal);
        toolbarDisabledImages.Swap(disabled);
        toolbarImageSize = pixels;
        FitToolbar();
        toolBand.SetImageSize(pixels);
    }
    if (suggested != nullptr) {
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendSize();
    Refresh();
}

// Runs Layout through WM_SIZE with the present client size, for changes that leave the window's
// own size alone, such as a bar shown or hidden.
void MyMainWindow::SendSize()
{
    Rect client = GetClientRect();
    Send(WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
}

void MyMainWindow::Layout(WPARAM type, int width, int height)
{
    double scale = LayoutDpi() / 96.0;
    const int parts[2] = {width - static_cast<int>(scale * 100), width};
    statusBar.SetParts(parts);

    int top = 0;
    LPARAM size = MAKELPARAM(width, height);
    if (rebar.IsVisible()) {
        REBARBANDINFOW band = {};
        band.cbSize = 100;
        band.fMask = RBBIM_SIZE;
        band.cx = static_cast<UINT>(GetClientRect().right);
        rebar.SetBandInfo(band);
        rebar.Send(WM_SIZE, type, size);
        top = rebar.GetClientRect().bottom;
    }
    int bottomHeight = 0;
    if (statusBar.IsVisible()) {
        statusBar.Send(WM_SIZE, type, size);
        bottomHeight = statusBar.GetClientRect().bottom;
    }
    if (type != SIZE_MINIMIZED) {
        SetWindowPos(view.GetHandle(), nullptr, 0, top, width, height - bottomHeight - top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---------------------------------------------------------------- document and view

void MyMainWindow::Refresh()
{
    Microsoft::WRL::ComPtr<IWICBitmapSource> image;
    AttachNew(image, view.DrawsShapes() ? document->ComposeUnderDrawings() : document->Compose(false, nullptr));
    if (image == nullptr) {
        statusBar.SetText(0, L"", SBT_NOBORDERS);
        view.ShapesDrawn();
    } else {
        float zoom = static_cast<float>(document->zoomFactors[document->zoomIndex]);
        if (view.DrawsShapes() && view.Shows(image.Get(), SizeF(zoom, zoom)) && view.RedrawShapes()) {
            // The frame holds the image already: only where the shapes changed is drawn again.
        } else {
            view.SetImage(image.Get(), SizeF(zoom, zoom));
            view.ShapesDrawn();
        }
        statusBar.SetText(0, StatusText::ImageSize(document->GetImageSize(), UnitMode(), document->GetResolution(),
                                                   document->GetResolutionText())
                                 .c_str());
    }
    statusBar.SetText(1, StatusText::Zoom(document->zoomFactors[document->zoomIndex]).c_str());
    Send(UpdateToolbarMessage, 0, 0);
}

void MyMainWindow::ClearDocument()
{
    document->Clear();
    view.SetImage(nullptr, SizeF(0, 0));
    RecordStep();
}

void MyMainWindow::RecordStep()
{
    tools.ClearCrop();
    tools.TextRecorded();
    Refresh();
    history.Record(document->Snapshot());
}

void MyMainWindow::ShowState(const DocumentState& state)
{
    document->Restore(state);
    tools.Forget();
    if (document->IsEmpty()) {
        view.SetImage(nullptr, SizeF(0, 0));
    }
    Refresh();
}

Annotations* MyMainWindow::EditedShapes()
{
    if (document->IsEmpty() || busy.IsBusy()) {
        return nullptr;
    }
    return &document->shapes;
}

void MyMainWindow::ShapesChanged(bool finished)
{
    if (finished) {
        RecordStep();
    } else if (!view.DrawsShapes() || !view.RedrawShapes()) {
        // A redaction changes the image under the shapes.
        Refresh();
    }
}

void MyMainWindow::EndTextEdit()
{
    if (tools.IsEditingText()) {
        ShapesChanged(tools.EndText(document->shapes));
    }
}

const Annotations* MyMainWindow::ShownShapes()
{
    return document->IsEmpty() ? nullptr : &document->shapes;
}

void MyMainWindow::ApplyCrop(const Rect& crop)
{
    if (document->IsEmpty() || busy.IsBusy()) {
        return;
    }
    document->Crop(crop);
    RecordStep();
}

void MyMainWindow::ChooseTool(int tool)
{
    Post(WM_COMMAND, ID_TOOL_SELECT + tool);
}

void MyMainWindow::OnEditCommand(int id)
{
    Annotations& shapes = document->shapes;
    bool changed = false;
    if (id == ID_EDIT_UNDO) {
        if (history.CanUndo()) {
            ShowState(history.Undo());
        }
    } else if (id == ID_EDIT_REDO) {
        if (history.CanRedo()) {
            ShowState(history.Redo());
        }
    } else if (id == ID_EDIT_DELETE) {
        changed = tools.DeleteSelected(shapes);
    } else if (id >= ID_TOOL_SELECT && id <= ID_TOOL_LAST) {
        tools.SetTool(id - ID_TOOL_SELECT);
        // A key, the menu or the band: the band's pressed button follows in every case.
        toolBand.ShowTool(tools.tool);
        Refresh();
    } else if (id >= ID_COLOR_FIRST && id <= ID_COLOR_LAST) {
        changed = tools.SetColor(shapes, id - ID_COLOR_FIRST);
    } else if (id >= ID_WIDTH_FIRST && id <= ID_WIDTH_LAST) {
        changed = tools.SetWidth(shapes, id - ID_WIDTH_FIRST);
    } else if (id >= ID_TEXTSIZE_FIRST && id <= ID_TEXTSIZE_LAST) {
        changed = tools.SetTextSize(shapes, id - ID_TEXTSIZE_FIRST);
    }
    if (id >= ID_COLOR_FIRST && id <= ID_TEXTSIZE_LAST) {
        SaveSettings();
    }
    if (changed) {
        RecordStep();
    }
}

template <class Operation>
bool MyMainWindow::ReplaceImage(Operation operation)
{
    // A text being typed in is a step of the document it was typed on.
    EndTextEdit();
    std::shared_ptr<ImageStore> next(CheckAlloc(new (std::nothrow) ImageStore));
    next->showCursor = document->showCursor;
    next->zoomIndex = document->zoomIndex;
    next->SetOutsideDecoder(document->OutsideDecoder());
    next->ShareDrawing(drawing);
    operation(*next);
    if (next->IsEmpty()) {
        // Nothing came: the image that was there stays.
        return false;
    }
    document.swap(next);
    tools.Forget();
    // Shown by the caller's Refresh; recorded here, for every way in.
    history.Record(document->Snapshot());
    return true;
}

bool MyMainWindow::CaptureRect(const Rect& rect)
{
    return ReplaceImage([&](ImageStore& next) {
        next.Capture(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    });
}

// ---------------------------------------------------------------- messages

LRESULT MyMainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sent to every top-level window when the shell (and its notification area) starts again.
    static const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    if (message == taskbarCreated && taskbarCreated != 0) {
        OnTaskbarCreated();
        return 0;
    }
    switch (message) {
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DISPLAYCHANGE:
        SendSize();
        Refresh();
        break;
    case WM_CREATE:
        return OnCreate();
    case WM_SIZE:
        Layout(wParam, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        if (IsWindow(view.GetHandle())) {
            view.SetFocus();
        }
        return 0;
    case WM_SETCURSOR:
        if (delay.IsWaiting()) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 100;
        info->ptMinTrackSize.y = 100;
        return 0;
    }
    case WM_MENUSELECT: {
        UINT noIds[2] = {0, 0};
        MenuHelp(WM_MENUSELECT, wParam, lParam, GetMenu(window), Module(), statusBar.GetHandle(), noIds);
        return 0;
    }
    case WM_INITMENU:
        OnInitMenu(GetMenu(window));
        return 0;
    case WM_HOTKEY:
        OnHotKey(static_cast<int>(wParam));
        return 0;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == PrepareOverlayTimer) {
            if (++prepareTicks >= 2) {
                KillTimer(window, wParam);
                PrepareOverlay();
            }
            return 0;
        }
        busy.OnTimer(window, wParam);
        return 0;
    case MyPictureView::CopySelectionMessage: {
        // The selection is read from the view: no message parameter is taken as a pointer.
        const Rect selection = view.TakeSelectionToCopy();
        if (!IsRectEmpty(&selection) && !document->IsEmpty()) {
            document->CopyToClipboard(&clipboard, &selection);
        }
        return 0;
    }
    case TrayNotifyMessage:
        OnTrayNotify(wParam, lParam);
        return 0;
    case UpdateToolbarMessage:
        toolbar.EnableButton(ID_FILE_SAVEAS, !document->IsEmpty());
        toolbar.EnableButton(ID_FILE_PRINT, !document->IsEmpty());
        return 0;
    case ShowAndRaiseMessage:
        Send(ShowMessage, 0, 0);
        // Never above a dialog of its own: then the dialog comes to the top.
        BringWindowToTop(busy.InModal() ? GetLastActivePopup(window) : window);
        return 0;
    case ShowMessage:
        OnShow();
        return 0;
    case HideToTrayMessage:
        if (IsWindowVisible(window)) {
            // Without its icon a hidden window could not be reached again: it stays shown.
            if (!AddTrayIcon()) {
                ThrowLastError();
            }
            ::ShowWindow(window, SW_HIDE);
        }
        return 0;
    case CaptureMessage:
        OnCaptureMessage(wParam);
        return 0;
    case WM_COPYDATA: {
        RemoteCommand::Kind kind = RemoteCommand::Receive(lParam);
        if (kind == RemoteCommand::None) {
            return FALSE;
        }
        // The sender waits for this answer: the capture runs once it has been given.
        RequestRemote(kind);
        return TRUE;
    }
    case RemoteMessage:
        OnRemoteCommand();
        return 0;
    case WM_EXITSIZEMOVE:
        SaveSettings();
        break;
    case WM_DESTROY:
        if (toolTips != nullptr) {
            DestroyWindow(toolTips);
            toolTips = nullptr;
        }
        toolBand.Destroy();
        SaveSettings();
        if (IsWindow(toolbar.GetHandle())) {
            if (previousToolbarImages != nullptr) {
                toolbar.SetImageList(previousToolbarImages);
            }
            if (previousDisabledImages != nullptr) {
                toolbar.SetDisabledImageList(previousDisabledImages);
            }
        }
        break;
    default:
        break;
    }
    return MainWindow::WindowProc(window, message, wParam, lParam);
}

bool MyMainWindow::AddTrayIcon()
{
    return trayIcon.Add(hwnd, LoadIconW(Module(), MAKEINTRESOURCEW(IDI_PROGRAM)), ApplicationName());
}

void MyMainWindow::OnTaskbarCreated()
{
    // The new shell knows no icon of ours: a window hidden in the tray puts its icon back, or
    // comes back itself when that fails.
    if (!IsWindowVisible(hwnd) && trayIcon.Data().hWnd != nullptr && !AddTrayIcon()) {
        OnShow();
    }
}

void MyMainWindow::OnShow()
{
    // The window may have been hidden by HideForGrab and not by the tray, so Remove is also called
    // when no icon was added.
    if (!IsWindowVisible(hwnd)) {
        ::ShowWindow(hwnd, SW_SHOW);
        trayIcon.Remove();
    }
    if (IsIconic(hwnd)) {
        ::ShowWindow(hwnd, SW_RESTORE);
    }
}

void MyMainWindow::OnInitMenu(HMENU menu)
{
    MenuState state;
    state.hasImage = !document->IsEmpty();
    state.clipboardHasImage = ClipboardHasImage();
    state.captureDelay = delay.seconds;
    state.zoomIndex = document->zoomIndex;
    state.unitIndex = unitIndex;
    state.toolbarShown = rebar.IsVisible();
    state.statusBarShown = statusBar.IsVisible();
    state.showCursor = document->showCursor;
    state.canUndo = history.CanUndo();
    state.canRedo = history.CanRedo();
    state.hasSelection = tools.selected != Annotations::NoShape;
    state.tool = tools.tool;
    state.colorIndex = tools.colorIndex;
    state.widthIndex = tools.widthIndex;
    state.textSizeIndex = tools.textSizeIndex;
    state.Apply(menu);
}

void MyMainWindow::OnHotKey(int id)
{
    // Not while a dialog of the program is open, a capture waits or the mouse is captured.
    if (busy.IsBusy() || GetLastActivePopup(hwnd) != hwnd || GetCapture() != nullptr) {
        return;
    }
    switch (id) {
    case 1:
        Post(WM_COMMAND, ID_CAPTURE_TOPWINDOW);
        break;
    case 2:
        Send(WM_COMMAND, ID_CAPTURE_TOPWINDOW, 0);
        Post(WM_COMMAND, ID_FILE_PRINT);
        break;
    case 3:
        Post(WM_COMMAND, ID_CAPTURE_SCREEN);
        break;
    case 4:
        Send(WM_COMMAND, ID_CAPTURE_SCREEN, 0);
        Post(WM_COMMAND, ID_FILE_PRINT);
        break;
    default:
        break;
    }
}

void MyMainWindow::RequestRemote(int kind)
{
    // The kind is kept here, not in the message, so a bare RemoteMessage posted from outside
    // starts nothing.
    if (!RequestRemoteFrom(LiveHandle(), kind)) {
        ThrowLastError();
    }
}

bool MyMainWindow::RequestRemoteFrom(HWND window, int kind)
{
    remoteKind.store(kind);
    return PostMessageW(window, RemoteMessage, 0, 0) != FALSE;
}

void MyMainWindow::OnRemoteCommand()
{
    const int kind = remoteKind.exchange(RemoteCommand::None);
    if (kind == RemoteCommand::None || overlay.IsVisible() || busy.IsBusy() || GetLastActivePopup(hwnd) != hwnd ||
        GetCapture() != nullptr) {
        return;
    }
    switch (kind) {
    case RemoteCommand::Region:
        Send(WM_COMMAND, ID_CAPTURE_REGION, 0);
        break;
    case RemoteCommand::Window:
        Send(WM_COMMAND, ID_CAPTURE_WINDOW, 0);
        break;
    case RemoteCommand::Element:
        Send(WM_COMMAND, ID_CAPTURE_ELEMENT, 0);
        break;
    case RemoteCommand::Top:
        OnHotKey(1);
        break;
    case RemoteCommand::TopPrint:
        OnHotKey(2);
        break;
    case RemoteCommand::Screen:
        OnHotKey(3);
        break;
    case RemoteCommand::ScreenPrint:
        OnHotKey(4);
        break;
    default:
        break;
    }
}

void MyMainWindow::OnTrayNotify(WPARAM id, LPARAM event)
{
    if (id != TrayIcon::IconId) {
        return;
    }
    if (event == WM_LBUTTONDBLCLK) {
        SetForegroundWindow(hwnd);
        Post(WM_COMMAND, ID_VIEW_HIDE);
    } else if (event == WM_RBUTTONUP) {
        ShowTrayMenu();
    }
}

void MyMainWindow::ShowTrayMenu()
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    PopMenu menu(CheckWin32(CreatePopupMenu()));
    // Items go in at the top: from the last one up.
    menu.AddItem(ID_FILE_EXIT, wstring::loadString(IDS_TRAY_EXIT).c_str());
    menu.AddSeparator();
    menu.AddItem(ID_CAPTURE_SCREEN, wstring::loadString(IDS_TRAY_SCREEN).c_str());
    menu.AddItem(ID_CAPTURE_ELEMENT, wstring::loadString(IDS_TRAY_ELEMENT).c_str());
    menu.AddItem(ID_CAPTURE_WINDOW, wstring::loadString(IDS_TRAY_WINDOW).c_str());
    menu.AddItem(ID_CAPTURE_TOPWINDOW, wstring::loadString(IDS_TRAY_TOPWINDOW).c_str());
    menu.AddItem(ID_CAPTURE_REGION, wstring::loadString(IDS_TRAY_REGION).c_str());
    menu.AddSeparator();
    menu.AddItem(ID_VIEW_HIDE, wstring::loadString(IDS_TRAY_SHOW).c_str());
    menu.SetDefaultItem(ID_VIEW_HIDE);
    // The menu closes on a click outside it only while its owner is the foreground window,
    // and the message after it lets the system end the menu's mode.
    SetForegroundWindow(hwnd);
    menu.Track(cursor.x, cursor.y, hwnd);
    Post(WM_NULL, 0);
}

void MyMainWindow::OnDropFiles(HDROP drop)
{
    // The whole name, however long: one cut at MAX_PATH names another file or none.
    wstring path;
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    try {
        if (length != 0) {
            DragQueryFileW(drop, 0, path.setLength(static_cast<int>(length)), length + 1);
        }
    } catch (const Exception&) {
        DragFinish(drop);
        throw;
    }
    DragFinish(drop);
    // A dialog may hold the document, or a capture is on its way: the drop is refused.
    if (length == 0 || busy.IsBusy()) {
        return;
    }
    // A file that cannot be decoded raises here, before the document is touched.
    if (ReplaceImage([&](ImageStore& next) { next.LoadFile(path); })) {
        documentTitle = path;
        Refresh();
    }
}

// ---------------------------------------------------------------- capture flow

void MyMainWindow::HideForGrab()
{
    if (IsWindowVisible(hwnd)) {
        // Until the screen has repainted without the window, a grab would still hold it.
        RepaintWait repaint(hwnd);
        ::ShowWindow(hwnd, SW_HIDE);
        repaint.Wait();
    }
}

void MyMainWindow::PrepareOverlay()
{
    try {
        overlay.Prepare();
    } catch (const Exception&) {
        // The first start makes the surface itself, and a failure ends that selection.
    }
}

void MyMainWindow::StartSelection(int mode)
{
    Rect screen = VirtualScreenRect();
    overlay.Move(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
    overlay.Send(CaptureMessage, static_cast<WPARAM>(mode), 0);
    // An overlay that shows the screen frozen takes its picture as it appears, and a region is
    // taken from that picture: this window leaves the screen first.
    const bool hidden = CaptureWindow::FreezesScreen() && IsWindowVisible(hwnd);
    if (hidden) {
        HideForGrab();
    }
    try {
        overlay.ShowWindow(SW_SHOW);
        HWND window = overlay.GetHandle();
        // Its first frame at once, not after the moves below and the messages before it.
        UpdateWindow(window);
        // Through the topmost band and back: on some window systems a window that was topmost
        // for a grab stays above one that is merely shown, and would hide the overlay.
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } catch (const Exception&) {
        if (hidden) {
            Post(ShowAndRaiseMessage, 0);
        }
        throw;
    }
}

void MyMainWindow::OnCaptureMessage(WPARAM phase)
{
    if (phase != 1) {
        // The overlay has ended its selection.
        if (overlay.cancelled) {
            Post(ShowAndRaiseMessage, 0);
            return;
        }
        if (overlay.targetWindow != nullptr) {
            RaiseTarget(overlay.targetWindow);
        }
        delay.DelayMessage(hwnd, CaptureMessage);
        return;
    }
    ShowAfterGrab show(hwnd);
    HWND target = overlay.targetWindow;
    const DComp2d::FrameBitmap* picture = overlay.Picture();
    if (target == nullptr && overlay.GetMode() == 0 && delay.seconds == 0 && picture != nullptr) {
        // The screen as the user saw it while selecting, which never held this window: no
        // second hide and wait. The pointer was the overlay's, shown as the arrow it becomes.
        if (ReplaceImage([&](ImageStore& next) {
                next.CaptureFromPicture(picture->GetBits(), picture->GetStride(), picture->GetSize(),
                                        overlay.PictureOrigin(), overlay.captureRect, overlay.releasePoint);
            })) {
            documentTitle = wstring();
            Refresh();
        }
        return;
    }
    HideForGrab();
    bool captured = false;
    {
        // With a delay what is on the screen when the timer fires is taken as it is.
        TopmostForGrab topmost(target, delay.seconds == 0);
        captured = CaptureRect(overlay.captureRect);
    }
    if (captured) {
        documentTitle = target != nullptr ? TargetTitle(target) : wstring();
        Refresh();
    }
}

void MyMainWindow::CaptureTopWindow()
{
    Rect rect;
    HWND window = ElementFinder::FindTopWindow(rect, hwnd);
    if (window == nullptr || window == GetDesktopWindow()) {
        // No window the system can see is in front (under Wine the windows of Linux programs
        // are all the desktop window): the whole screen, and the status bar says why.
        if (CaptureScreen()) {
            statusBar.SetText(0, wstring::loadString(IDS_STATUS_SCREEN_NO_WINDOW).c_str());
        }
        return;
    }
    RaiseTarget(window);
    ShowAfterGrab show(hwnd);
    HideForGrab();
    bool captured = false;
    {
        TopmostForGrab topmost(window, true);
        captured = CaptureRect(rect);
    }
    if (captured) {
        documentTitle = TargetTitle(window);
        Refresh();
    }
}

bool MyMainWindow::CaptureScreen()
{
    ShowAfterGrab show(hwnd);
    HideForGrab();
    if (!CaptureRect(VirtualScreenRect())) {
        return false;
    }
    documentTitle = wstring();
    Refresh();
    return true;
}

// ---------------------------------------------------------------- commands

namespace {

// Commands that replace or change the document (a quick save empties it).
bool ChangesDocument(int id)
{
    return id == ID_FILE_QUICKSAVE || id == ID_IMAGE_CLEAR || id == ID_IMAGE_PASTE ||
           (id >= ID_EDIT_UNDO && id <= ID_EDIT_DELETE) || (id >= ID_COLOR_FIRST && id <= ID_TEXTSIZE_LAST) ||
           (id >= ID_CAPTURE_REGION && id <= ID_CAPTURE_SCREEN) || (id >= ID_EFFECT_FLIPH && id <= ID_EFFECT_EQUALIZE);
}

}  // namespace

void MyMainWindow::OnCommand(HWND window, int id, int notifyCode)
{
    // Under a dialog or box only showing the window again gets through (posted commands,
    // accelerators and the tray menu reach the window there); while a capture waits, nothing
    // that would replace the image it is about to take.
    if (busy.InModal() ? id != ID_VIEW_HIDE : busy.IsBusy() && ChangesDocument(id)) {
        return;
    }
    // Any command but a style ends the typing in a text box first, as a step of its own.
    if (!(id >= ID_COLOR_FIRST && id <= ID_TEXTSIZE_LAST)) {
        EndTextEdit();
    }
    WaitCursor wait;
    switch (id) {
    case ID_FILE_SAVEAS:
        overlay.Send(WM_CANCELMODE, 0, 0);
        SaveAs();
        break;
    case ID_FILE_QUICKSAVE:
        QuickSave();
        break;
    case ID_FILE_PRINT:
        overlay.Send(WM_CANCELMODE, 0, 0);
        PrintDocument();
        break;
    case ID_FILE_EXIT:
        Destroy();
        break;
    case ID_IMAGE_CLEAR:
        ClearDocument();
        break;
    case ID_CAPTURE_REGION:
        StartSelection(0);
        break;
    case ID_CAPTURE_WINDOW:
        StartSelection(1);
        break;
    case ID_CAPTURE_ELEMENT:
        StartSelection(2);
        break;
    case ID_CAPTURE_TOPWINDOW:
    case ID_CAPTURE_SCREEN:
        if (overlay.IsVisible()) {
            overlay.Send(WM_CANCELMODE, 0, 0);
        }
        if (notifyCode != 1) {
            delay.DelayCommand(window, static_cast<UINT>(id));
        } else if (id == ID_CAPTURE_TOPWINDOW) {
            CaptureTopWindow();
        } else {
            CaptureScreen();
        }
        break;
    case ID_EFFECT_FLIPH:
        document->FlipHorizontal();
        RecordStep();
        break;
    case ID_EFFECT_FLIPV:
        document->FlipVertical();
        RecordStep();
        break;
    case ID_EFFECT_ROTATERIGHT:
        document->RotateRight();
        RecordStep();
        break;
    case ID_EFFECT_ROTATELEFT:
        document->RotateLeft();
        RecordStep();
        break;
    case ID_EFFECT_TRIM:
        document->Trim(false);
        document->Trim(true);
        RecordStep();
        break;
    case ID_EFFECT_SHARPEN:
        document->Sharpen();
        RecordStep();
        break;
    case ID_EFFECT_SOFTEN:
        document->Soften();
        RecordStep();
        break;
    case ID_EFFECT_GRAYSCALE:
        document->MakeGrayScale();
        RecordStep();
        break;
    case ID_EFFECT_EQUALIZE:
        document->EqualizeColors();
        RecordStep();
        break;
    case ID_IMAGE_COPY:
        // Grayed without an image; the accelerator gets here all the same and does nothing.
        if (!document->IsEmpty()) {
            document->CopyToClipboard(&clipboard, nullptr);
        }
        break;
    case ID_IMAGE_PASTE: {
        // A pasted file list opens its first file as a drop does, named after it.
        wstring pastedFile;
        if (ReplaceImage([&](ImageStore& next) { pastedFile = next.PasteFromClipboard(window); })) {
            documentTitle = pastedFile;
            Refresh();
        }
        break;
    }
    case ID_VIEW_TOOLBAR:
        ToggleBar(rebar);
        break;
    case ID_VIEW_STATUSBAR:
        ToggleBar(statusBar);
        break;
    case ID_VIEW_POINTER:
        document->showCursor = !document->showCursor;
        Refresh();
        SaveSettings();
        break;
    case ID_VIEW_HIDE:
        Send(IsWindowVisible(window) ? HideToTrayMessage : ShowMessage, 0, 0);
        break;
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_EDIT_DELETE:
        OnEditCommand(id);
        break;
    case ID_HELP_ABOUT:
        overlay.Send(WM_CANCELMODE, 0, 0);
        ShowAbout();
        break;
    default:
        if (id >= ID_DELAY_0 && id <= ID_DELAY_5) {
            delay.seconds = id - ID_DELAY_0;
            SaveSettings();
        } else if (id >= ID_SIZE_FIRST && id <= ID_SIZE_LAST) {
            if (id - ID_SIZE_FIRST != document->zoomIndex) {
                document->zoomIndex = id - ID_SIZE_FIRST;
                Refresh();
                SaveSettings();
            }
        } else if (id >= ID_TOOL_SELECT && id <= ID_TEXTSIZE_LAST) {
            OnEditCommand(id);
        } else if (id >= ID_UNIT_PIXELS && id <= ID_UNIT_MILLIMETRES) {
            SetUnit(id - ID_UNIT_PIXELS);
        }
        break;
    }
}

void MyMainWindow::ToggleBar(Window& bar)
{
    bar.Show(!bar.IsVisible());
    SendSize();
    SaveSettings();
}

void MyMainWindow::SetUnit(int index)
{
    if (index != unitIndex) {
        unitIndex = index;
        if (units[index].referenceDpi > 0) {
            view.SetReferenceDpi(SizeF(units[index].referenceDpi, units[index].referenceDpi));
        }
        view.SetUnitMode(units[index].unitMode);
        SaveSettings();
    }
    Refresh();
}

void MyMainWindow::SaveAs()
{
    if (document->IsEmpty()) {
        return;
    }
    // The image shown when the command was given is what is written.
    std::shared_ptr<ImageStore> held = document;
    BusyState::Modal modal(busy, hwnd);
    if (::SaveAs(saveDialog, documentTitle, defaultExtension,
                 [&](const wstring& path, const GUID& format) { held->SaveFile(path, format); }, hwnd,
                 ApplicationName())) {
        std::wstring written = saveDialog.FileName();
        size_t slash = written.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            settings.saveFolder = written.substr(0, slash);
            saveDialog.SetInitialFolder(settings.saveFolder.c_str());
        }
        SaveSettings();
    }
}

void MyMainWindow::QuickSave()
{
    if (document->IsEmpty()) {
        return;
    }
    ImageStore& current = *document;
    // A failure propagates to OnException with the image kept; only a written file empties it.
    bool wroteAsPng = false;
    Path saved = ::QuickSave(
        defaultExtension, [&](const wstring& path, const GUID& format) { current.SaveFile(path, format); }, &wroteAsPng);
    ClearDocument();
    if (wroteAsPng) {
        statusBar.SetText(0, wstring::loadString(IDS_QUICKSAVE_AS_PNG).replace(L"%1", saved.fileName.c_str()).c_str(),
                          SBT_NOBORDERS);
    }
}

void MyMainWindow::PrintDocument()
{
    if (document->IsEmpty()) {
        return;
    }
    // The image shown when the command was given is what is printed.
    std::shared_ptr<ImageStore> held = document;
    BusyState::Modal modal(busy, hwnd);
    try {
        if (!printDialog.HasPrinter()) {
            // The default printer, asked for only now: the window starts without one.
            printDialog.LoadDefault();
            DEVMODEW* mode = static_cast<DEVMODEW*>(GlobalLock(printDialog.printDlg.hDevMode));
            if (mode != nullptr) {
                mode->dmOrientation = DMORIENT_LANDSCAPE;
                GlobalUnlock(printDialog.printDlg.hDevMode);
            }
        }
        printDialog.printDlg.hwndOwner = hwnd;
        printDialog.printDlg.Flags = PD_PRINTSETUP;
        if (!PrintDlgW(&printDialog.printDlg)) {
            return;
        }
        printDialog.Update();
        Print job(held.get(), &printDialog, Application::current->applicationName);
        job.Run(UnitMode());
    } catch (const Exception& e) {
        ShowWarning(hwnd, ApplicationName(), e);
    }
}

void MyMainWindow::ApplySettings()
{
    if (settingsPath.empty()) {
        return;
    }
    delay.seconds = settings.delaySeconds;
    document->showCursor = settings.showPointer;
    document->zoomIndex = settings.zoomIndex;
    tools.colorIndex = settings.colorIndex;
    tools.widthIndex = settings.widthIndex;
    tools.textSizeIndex = settings.textSizeIndex;
    defaultExtension = settings.saveType.c_str();
    saveDialog.SetDefaultExtension(defaultExtension.c_str());
    if (!settings.saveFolder.empty()) {
        saveDialog.SetInitialFolder(settings.saveFolder.c_str());
    }
    rebar.Show(settings.toolbarShown);
    statusBar.Show(settings.statusBarShown);
    SetUnit(settings.unitIndex);
}

void MyMainWindow::SaveSettings()
{
    if (settingsPath.empty() || hwnd == nullptr) {
        return;
    }
    settings.delaySeconds = delay.seconds;
    settings.unitIndex = unitIndex;
    settings.showPointer = document->showCursor;
    // The bars' own style: while the window is hidden (in the tray, or being destroyed at exit)
    // no child of it counts as visible.
    settings.toolbarShown = (GetWindowLongW(rebar.GetHandle(), GWL_STYLE) & WS_VISIBLE) != 0;
    settings.statusBarShown = (GetWindowLongW(statusBar.GetHandle(), GWL_STYLE) & WS_VISIBLE) != 0;
    settings.zoomIndex = document->zoomIndex;
    settings.colorIndex = tools.colorIndex;
    settings.widthIndex = tools.widthIndex;
    settings.textSizeIndex = tools.textSizeIndex;
    settings.saveType = defaultExtension.c_str();
    WINDOWPLACEMENT placement = {sizeof placement};
    if (GetWindowPlacement(hwnd, &placement)) {
        settings.hasWindowRect = true;
        settings.windowRect = placement.rcNormalPosition;
    }
    // A file that cannot be written loses only this run's choices.
    settings.Save(settingsPath);
}

void MyMainWindow::ShowAbout()
{
    BusyState::Modal modal(busy, hwnd);
    DlgVersion about;
    about.RunModal(nullptr, hwnd);
}
