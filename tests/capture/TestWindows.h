#pragma once
// Real windows for the targeting tests: plain windows of classes registered here, made and
// destroyed by each test so that nothing is left on the screen for the next.
#include <windows.h>
#include <vector>

namespace testwindows {

// Registers a class running DefWindowProcW under the given name, once per name.
inline void RegisterPlainClass(const wchar_t* name)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
}

inline const wchar_t* PlainClass()
{
    static const wchar_t* name = [] {
        RegisterPlainClass(L"QvTargetTest");
        return L"QvTargetTest";
    }();
    return name;
}

// Owns the windows a test makes; destroys them in reverse order.
class Windows {
public:
    ~Windows()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            DestroyWindow(*it);
        }
    }

    // A shown top-level window placed on top of the z-order, without activating it.
    HWND TopLevel(DWORD style, int x, int y, int width, int height,
                  const wchar_t* className = nullptr)
    {
        // Made as a plain popup and given the rest of its style once shown: Wine treats a
        // window with a system menu as one for the window manager, and with no window manager
        // on the test display each such window would cost seconds to hide or destroy.
        HWND window = CreateWindowExW(0, className != nullptr ? className : PlainClass(), L"",
                                      WS_POPUP, x, y, width, height, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        made.push_back(window);
        SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        SetWindowLongW(window, GWL_STYLE, style | WS_VISIBLE);
        return window;
    }

    // A child at client position (x, y); visible unless hidden is set.
    HWND Child(HWND parent, int x, int y, int width, int height, bool hidden = false,
               const wchar_t* className = nullptr)
    {
        return CreateWindowExW(0, className != nullptr ? className : PlainClass(), L"",
                               WS_CHILD | (hidden ? 0 : WS_VISIBLE), x, y, width, height, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }

private:
    std::vector<HWND> made;
};

inline RECT WindowRect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

inline RECT Intersection(RECT a, RECT b)
{
    RECT result;
    IntersectRect(&result, &a, &b);
    return result;
}

inline POINT Centre(RECT rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

inline bool SameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

}  // namespace testwindows
