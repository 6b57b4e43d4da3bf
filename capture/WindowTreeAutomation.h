#pragma once
#include "capture/UIAutomationStubs.h"

// The program's own automation layer, for systems where no UI Automation object is
// registered. It answers the calls that the element search makes, from the window tree: the
// elements below a window are its child windows in z-order, an element's bounding rectangle
// is its window rectangle, and a window that is not visible is off-screen. The cache is a
// snapshot taken when the element is asked for, as the platform's cache is.
class WindowTreeAutomation : public AutomationStub {
public:
    static HRESULT Create(IUIAutomation** automation);

    HRESULT STDMETHODCALLTYPE CreateCacheRequest(IUIAutomationCacheRequest** request) override;
    HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(UIA_HWND window,
                                                          IUIAutomationCacheRequest* request,
                                                          IUIAutomationElement** element) override;
};
