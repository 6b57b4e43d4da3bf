#pragma once
#include <windows.h>
#include <atomic>
#include <memory>
#include "app/BusyState.h"
#include "app/CaptureDelay.h"
#include "app/EditorTools.h"
#include "app/Settings.h"
#include "app/ToolBand.h"
#include "app/MyPictureView.h"
#include "app/SimpleFileDialog.h"
#include "capture/CaptureWindow.h"
#include "capture/History.h"
#include "capture/ImageStore.h"
#include "foundation/wstring.h"
#include "framework/MainWindow.h"
#include "framework/Rebar.h"
#include "framework/Statusbar.h"
#include "framework/Toolbar.h"
#include "framework/TrayIcon.h"
#include "framework/WindowClass.h"
#include "imaging/ClipboardRenderer.h"
#include "imaging/ImageList.h"
#include "printing/PrintDialog.h"

// The program's one top-level window in the interactive mode: the document shown in the
// picture view between the toolbar and the status bar, the hidden full-screen overlay of the
// capture commands, the tray icon and the four hot keys. Every menu, toolbar, tray, hot-key
// and accelerator command arrives here.
class MyMainWindow : public MainWindow, public PictureEditor {
public:
    static const UINT TrayNotifyMessage = TrayIcon::NotifyMessage;  // 0x8001
    // Enables Save As and Print on the toolbar exactly when the document holds an image.
    static const UINT UpdateToolbarMessage = 0x8002;
    // ShowMessage, then BringWindowToTop.
    static const UINT ShowAndRaiseMessage = 0x8003;
    // Shown (the tray icon removed) and restored.
    static const UINT ShowMessage = 0x8004;
    // The tray icon added, the window hidden.
    static const UINT HideToTrayMessage = 0x8005;
    static const UINT CaptureMessage = CaptureWindow::CaptureMessage;  // 0x8065
    // Performs the capture kind held by RequestRemote; its parameters are not read.
    static const UINT RemoteMessage = 0x8006;

    static const int RebarId = 101, ToolbarId = 102, StatusbarId = 103, ViewId = 104;

    // Registers the overlay's class. Needs no printer: the default printer is asked for when
    // the print command first needs one.
    MyMainWindow();
    ~MyMainWindow() override;

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(HWND window, int id, int notifyCode) override;
    void OnStdException(const std::exception& exception) override {}
    // Shows the error in a warning box owned by this window; the document stays as it was.
    void OnException(const Exception& exception) override;

    // The composed image to the view, and both status texts.
    void Refresh();
    // Empties the document and the view.
    void ClearDocument();

    // The size of the toolbar's images at a DPI: 32, 48 from 144 DPI, 64 from 192 DPI.
    static int ToolbarImageSize(int dpi);
    // A capture asked for by "/i KIND" (a RemoteCommand::Kind), performed from the message
    // loop as its button or hot key does; ignored there while a dialog, a box or a capture is up.
    void RequestRemote(int kind);
    // The same from any thread, posted to window (this window's handle, given by the caller,
    // which holds it while the window lives); false when the post failed.
    bool RequestRemoteFrom(HWND window, int kind);
    // Before Create: the user's choices to start with, and the file they are written back to
    // on each choice, at the end of a move or resize and at exit. Without a path (the default)
    // nothing is written.
    void UseSettings(const std::wstring& path, const Settings& settings);

    // The view's unit mode: 3 pixels, 4 pixels at 96 dpi, 5 at 72 dpi, 0 millimetres.
    int UnitMode() const;
    // What Save As suggests as the file name: the captured window's title or the dropped
    // file's path.
    const wstring& DocumentTitle() const { return documentTitle; }

    // What decodes dropped and pasted files from now on (the program gives its worker
    // process); not owned, it must outlive the window. In-process until this is called.
    void SetOutsideDecoder(IImageDecoder& decoder) { document->SetOutsideDecoder(decoder); }
    // The view's tools work on the shown document's shapes.
    Annotations* EditedShapes() override;
    void ShapesChanged(bool finished) override;
    void EndTextEdit() override;
    void ApplyCrop(const Rect& crop) override;
    void ChooseTool(int tool) override;
    const Annotations* ShownShapes() override;

private:
    LRESULT OnCreate();
    // The document changed: shown, and its new state one step of the history.
    void RecordStep();
    // The history's state becomes the document (undo, redo).
    void ShowState(const DocumentState& state);
    void OnEditCommand(int id);
    void CreateBars();
    // Both lists with images of pixels × pixels, drawn at that size.
    static void MakeToolbarImages(int pixels, ImageList& normal, ImageList& disabled);
    // The buttons' band and tips after the buttons changed size.
    void FitToolbar();
    void AddToolTips();
    void Layout(WPARAM type, int width, int height);
    // The DPI the bars are laid out for: the last one the system gave the window, or the
    // screen's before it gave one.
    int LayoutDpi() const;
    void OnDpiChanged(int newDpi, const RECT* suggested);
    void SendSize();
    void OnInitMenu(HMENU menu);
    void OnHotKey(int id);
    void OnRemoteCommand();
    void OnTrayNotify(WPARAM id, LPARAM event);
    void ShowTrayMenu();
    bool AddTrayIcon();
    void OnTaskbarCreated();
    void OnDropFiles(HDROP drop);
    void OnCaptureMessage(WPARAM phase);
    void OnShow();
    void HideForGrab();
    void PrepareOverlay();
    // Ticks of the start-up timer that prepares the overlay.
    int prepareTicks = 0;

    void SaveAs();
    void QuickSave();
    void PrintDocument();
    void StartSelection(int mode);
    void CaptureTopWindow();
    // True when it yielded an image.
    bool CaptureScreen();
    // Grabs the rectangle; a grab that yields nothing keeps the previous image.
    bool CaptureRect(const Rect& rect);
    void SetUnit(int index);
    void ToggleBar(Window& bar);
    void ShowAbout();
    void ApplySettings();
    // The current choices to the settings file.
    void SaveSettings();
    // Runs an operation that fills a new document and, when it yields an image, puts that in
    // place of the old one: true. Should it fail or yield nothing, the previous image stays
    // (and a failure is raised).
    template <class Operation>
    bool ReplaceImage(Operation operation);

    WindowClass overlayClass;
    CaptureWindow overlay;
    TrayIcon trayIcon;
    CaptureDelay delay;
    // Refuses what would replace the document while a dialog or box is up or a capture waits.
    BusyState busy;
    int unitIndex;
    // From WM_DPICHANGED; 0 until the system sends one.
    int dpi = 0;
    Rebar rebar;
    Toolbar toolbar;
    ImageList toolbarImages;
    HIMAGELIST previousToolbarImages;
    ImageList toolbarDisabledImages;
    HIMAGELIST previousDisabledImages;
    // The side of the images in toolbarImages.
    int toolbarImageSize = 32;
    // The toolbar's tool-tip window, destroyed with this window.
    HWND toolTips = nullptr;
    // The edit tools' buttons, the rebar's second band.
    ToolBand toolBand;
    Statusbar statusBar;
    MyPictureView view;
    // Replaced as a whole by a capture, a paste or a dropped file that yields an image. Shared:
    // a command that runs a dialog keeps the document it was given until it ends.
    std::shared_ptr<ImageStore> document;
    // Every change of the document, for undo and redo, kept until the program ends.
    History history;
    // The clipboard's owner after a copy: it renders the copy's PNG when a program asks for it,
    // and at the latest when it is destroyed with this window's object, at the end.
    ClipboardRenderer clipboard;
    EditorTools tools;
    // One drawing of the shapes for every document in turn.
    std::shared_ptr<AnnotationRenderer> drawing;
    SimpleFileDialog saveDialog;
    wstring defaultExtension;
    PrintDialog printDialog;
    wstring documentTitle;
    // The kind RequestRemote posted, taken by RemoteMessage; -1 for none. Set from the
    // request pipe's thread too.
    std::atomic<int> remoteKind{-1};
    std::wstring settingsPath;
    Settings settings;
};
