#pragma once
#include <windows.h>
#include "framework/Control.h"
#include "framework/Geometry.h"
#include "framework/ScrollInfo.h"

// "ScrollableControl": a container with the window's own scroll bars that holds one content
// child and scrolls it by moving it, so the child can be as large as what it shows. The state
// lives in a Controller attached to the window as the property "ScrollableControl". The user
// scrolls with the bars, Page Up and Page Down, the wheel, or by dragging with the left button.
class ScrollableControl : public Control {
public:
    // Returns the Controller (0 without one).
    static constexpr UINT GetControllerMessage = 0x465;
    // Moves the content to (-horizontal.nPos, -vertical.nPos) and invalidates the control.
    static constexpr UINT RepositionMessage = 0x466;
    static constexpr int ContentId = 101;

    // The owner of content drawn at the scroll position rather than moved: content that can
    // be larger than a window may be (32767 pixels a side).
    class VirtualContent {
    public:
        virtual ~VirtualContent() = default;
        // The content window now shows the part of the extent from position on, visible large.
        virtual void OnScrolled(const Point& position, const Size& visible) = 0;
    };

    class Controller {
    public:
        explicit Controller(HWND window);
        Controller(const Controller&) = delete;
        Controller& operator=(const Controller&) = delete;
        virtual ~Controller() = default;

        // Destroys the content's window, if any; then creates the new content's window (not
        // owned) as child 101 at (0, 0) with size and exStyle, and lays the control out again.
        // What the content's creation raises is passed on.
        void SetContent(Control* content, const Size& size, DWORD exStyle);
        // With an owner: the bars cover extent instead of the content window, the content
        // window stays at the client's origin with the size of the visible part of the
        // extent, and the owner hears of every move. A null owner moves the content again.
        // Lays the control out again.
        void SetVirtualContent(VirtualContent* owner, const Size& extent);

        HWND window;
        // Not owned.
        Control* content;
        // Set while WM_SIZE is handled, so that the WM_SIZE caused by the bars' changes is
        // ignored.
        bool inSize;
        ScrollInfo vertical;
        ScrollInfo horizontal;
        // The pointer's screen position at the last drag event.
        Point dragAnchor;
        // Not owned; null while the content window is moved.
        VirtualContent* virtualOwner = nullptr;
        Size virtualExtent;
    };

    // Registers the class once per process; a class already there counts as success.
    static void RegisterClass();
    static LRESULT CALLBACK ClassWindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);

    HWND Create(HWND parent, int id, const Rect& rect, DWORD exStyle, DWORD style) override;
    HWND Attach(HWND window) override;

    // The window's controller; Exception 1400 when the window is gone, 1 when it has none.
    Controller* GetController();
    // The scroll offset (horizontal.nPos, vertical.nPos).
    Point GetScrollPosition();
    // Sets both offsets, each clamped to its bar, and moves the content.
    void SetScrollPosition(const Point& position);
};
