/*
 * Builds a snapshot of a window tree and serves it through UI Automation interfaces. A caller
 * creates a cache request, sets its properties and scope, then passes it with a window handle; the
 * tree is walked once, at that moment, and the cached getters afterwards read only stored fields.
 * The request's scope decides how deep the walk goes and which levels carry values, and its
 * property flags decide which getters answer. Elements own their child arrays and arrays own their
 * elements, so releasing the root lets go of the whole snapshot, except for parts a caller still
 * holds.
 */
#include "capture/WindowTreeAutomation.h"
#include <new>

namespace {

// Which parts of a subtree a cache request asks for.
class WindowTreeCacheRequest : public CacheRequestStub {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE AddProperty(PROPERTYID propertyId) override;
    HRESULT STDMETHODCALLTYPE get_TreeScope(TreeScope* scope) override;
    HRESULT STDMETHODCALLTYPE put_TreeScope(TreeScope scope) override;

    // A new request covers the element alone, with no properties, until the caller adds to it.
    TreeScope scope = TreeScope_Element;
    bool offscreen = false;
    bool bounds = false;
};

}  // namespace

// Lets the layer recognise its own requests among the interfaces it is handed.
__CRT_UUID_DECL(WindowTreeCacheRequest, 0x6f0c2a41, 0x93b7, 0x4e55, 0x8d, 0x1e, 0x2b, 0x7a, 0x4c,
                0x90, 0x13, 0x5d)

namespace {

class WindowTreeElement;

// Holds one reference to each element it stores and hands out further references through
// GetElement. Entries keep the order in which they were added.
class WindowTreeElementArray : public ElementArrayStub {
public:
    ~WindowTreeElementArray() override;
    HRESULT STDMETHODCALLTYPE get_Length(int* length) override;
    HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) override;

    // Takes over the reference; false when there is no memory.
    bool Add(IUIAutomationElement* element);

private:
    IUIAutomationElement** items = nullptr;
    // Entries 0 to count - 1 are valid; slots from there up to capacity are uninitialised and must
    // not be read or released.
    int count = 0;
    int capacity = 0;
};

// One window of the snapshot.
class WindowTreeElement : public ElementStub {
public:
    ~WindowTreeElement() override;

    // The element of window with what request caches at this depth (0 for the window
    // itself) and the elements below it.
    static HRESULT Build(HWND window, const WindowTreeCacheRequest& request, int depth,
                         WindowTreeElement** element);

    HRESULT STDMETHODCALLTYPE GetCachedChildren(IUIAutomationElementArray** children) override;
    HRESULT STDMETHODCALLTYPE get_CachedIsOffscreen(BOOL* offscreen) override;
    HRESULT STDMETHODCALLTYPE get_CachedBoundingRectangle(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE get_CachedNativeWindowHandle(UIA_HWND* window) override;

private:
    HWND window = nullptr;
    RECT bounds = {};
    BOOL offscreen = TRUE;
    // These three flags separate "not asked for" from a stored value: a getter whose flag is false
    // returns E_INVALIDARG instead of the defaults above.
    bool boundsCached = false;
    bool offscreenCached = false;
    bool childrenCached = false;
    // Null when the window has no children.
    WindowTreeElementArray* children = nullptr;
};

// The private id yields the class pointer itself rather than an interface, which lets
// ElementFromHandleBuildCache read the fields directly. As with any QueryInterface, the caller
// must release the reference it receives.
HRESULT WindowTreeCacheRequest::QueryInterface(REFIID iid, void** object)
{
    if (object != nullptr && IsEqualIID(iid, __uuidof(WindowTreeCacheRequest))) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CacheRequestStub::QueryInterface(iid, object);
}

HRESULT WindowTreeCacheRequest::AddProperty(PROPERTYID propertyId)
{
    switch (propertyId) {
    case UIA_IsOffscreenPropertyId:
        offscreen = true;
        return S_OK;
    case UIA_BoundingRectanglePropertyId:
        bounds = true;
        return S_OK;
    default:
        // The window tree knows no other property.
        return E_NOTIMPL;
    }
}

HRESULT WindowTreeCacheRequest::get_TreeScope(TreeScope* result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = scope;
    return S_OK;
}

HRESULT WindowTreeCacheRequest::put_TreeScope(TreeScope value)
{
    // Like the platform's, a cache request covers the element, its children or its
    // descendants, not its ancestors.
    if ((value & ~TreeScope_Subtree) != 0 || value == TreeScope_None) {
        return E_INVALIDARG;
    }
    scope = value;
    return S_OK;
}

WindowTreeElementArray::~WindowTreeElementArray()
{
    for (int i = 0; i < count; ++i) {
        items[i]->Release();
    }
    HeapFree(GetProcessHeap(), 0, items);
}

// Ownership of element passes in on failure too, so the caller must not release it after a false
// result.
bool WindowTreeElementArray::Add(IUIAutomationElement* element)
{
    if (count == capacity) {
        // Capacity goes 0, 8, 16, 32 and so on, so a window with many children causes few
        // reallocations.
        int grown = capacity == 0 ? 8 : capacity * 2;
        SIZE_T bytes = static_cast<SIZE_T>(grown) * sizeof(IUIAutomationElement*);
        void* block = items == nullptr ? HeapAlloc(GetProcessHeap(), 0, bytes)
                                       : HeapReAlloc(GetProcessHeap(), 0, items, bytes);
        // A failed HeapReAlloc leaves the old block intact, so items, count and capacity still
        // agree and the destructor can release what was stored.
        if (block == nullptr) {
            element->Release();
            return false;
        }
        items = static_cast<IUIAutomationElement**>(block);
        capacity = grown;
    }
    items[count++] = element;
    return true;
}

HRESULT WindowTreeElementArray::get_Length(int* length)
{
    if (length == nullptr) {
        return E_POINTER;
    }
    *length = count;
    return S_OK;
}

HRESULT WindowTreeElementArray::GetElement(int index, IUIAutomationElement** element)
{
    if (element == nullptr) {
        return E_POINTER;
    }
    *element = nullptr;
    if (index < 0 || index >= count) {
        return E_INVALIDARG;
    }
    *element = items[index];
    (*element)->AddRef();
    return S_OK;
}

WindowTreeElement::~WindowTreeElement()
{
    if (children != nullptr) {
        children->Release();
    }
}

// Recurses depth first, creating an element for each window it reaches. On failure *result stays
// null and the partly built element is released, which also releases the children already added to
// it, so the caller has nothing to clean up.
HRESULT WindowTreeElement::Build(HWND window, const WindowTreeCacheRequest& request, int depth,
                                 WindowTreeElement** result)
{
    *result = nullptr;
    WindowTreeElement* element = new (std::nothrow) WindowTreeElement;
    if (element == nullptr) {
        return E_OUTOFMEMORY;
    }
    element->window = window;
    // The window itself is in the cache only with TreeScope_Element; children with
    // TreeScope_Children and deeper levels with TreeScope_Descendants.
    bool inScope = depth == 0   ? (request.scope & TreeScope_Element) != 0
                   : depth == 1 ? (request.scope & (TreeScope_Children | TreeScope_Descendants)) != 0
                                : (request.scope & TreeScope_Descendants) != 0;
    bool childrenInScope = depth == 0 ? (request.scope & (TreeScope_Children | TreeScope_Descendants)) != 0
                                      : (request.scope & TreeScope_Descendants) != 0;
    if (inScope) {
        element->boundsCached = request.bounds;
        element->offscreenCached = request.offscreen;
        // Both values are read whenever the level is in scope, whatever was requested; the two
        // flags alone control what the getters reveal.
        if (!GetWindowRect(window, &element->bounds)) {
            // The window went away while the snapshot was taken: nothing of it is on screen.
            SetRectEmpty(&element->bounds);
        }
        // IsWindowVisible also requires every ancestor to be visible, so a child of a hidden
        // window counts as off-screen. A window merely covered by others does not.
        element->offscreen = IsWindowVisible(window) ? FALSE : TRUE;
    }
    if (childrenInScope) {
        // Set before the loop so that a window without children still records that they were
        // looked for.
        element->childrenCached = true;
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // The array is made only when a first child turns up, which keeps children null for a
            // childless window.
            if (element->children == nullptr) {
                element->children = new (std::nothrow) WindowTreeElementArray;
                if (element->children == nullptr) {
                    element->Release();
                    return E_OUTOFMEMORY;
                }
            }
            WindowTreeElement* sub;
            HRESULT hr = Build(child, request, depth + 1, &sub);
            // The failed call has already released its own element, so only this level's element
            // remains to be released.
            if (FAILED(hr)) {
                element->Release();
                return hr;
            }
            // Add has released sub by the time it returns false; releasing it here as well would
            // drop the reference twice.
            if (!element->children->Add(sub)) {
                element->Release();
                return E_OUTOFMEMORY;
            }
        }
    }
    *result = element;
    return S_OK;
}

HRESULT WindowTreeElement::GetCachedChildren(IUIAutomationElementArray** result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    // Children outside the requested scope give an error, whereas a scanned window without
    // children gives S_OK and a null array.
    if (!childrenCached) {
        return E_INVALIDARG;
    }
    // As with the platform, an element whose children were cached but that has none gives
    // no array at all.
    if (children != nullptr) {
        *result = children;
        children->AddRef();
    }
    return S_OK;
}

HRESULT WindowTreeElement::get_CachedIsOffscreen(BOOL* result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    if (!offscreenCached) {
        return E_INVALIDARG;
    }
    *result = offscreen;
    return S_OK;
}

HRESULT WindowTreeElement::get_CachedBoundingRectangle(RECT* result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    if (!boundsCached) {
        return E_INVALIDARG;
    }
    *result = bounds;
    return S_OK;
}

// Needs no flag, because Build stores the handle at every depth, even for an element outside the
// scope.
HRESULT WindowTreeElement::get_CachedNativeWindowHandle(UIA_HWND* result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = window;
    return S_OK;
}

}  // namespace

HRESULT WindowTreeAutomation::Create(IUIAutomation** automation)
{
    if (automation == nullptr) {
        return E_POINTER;
    }
    *automation = new (std::nothrow) WindowTreeAutomation;
    return *automation != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WindowTreeAutomation::CreateCacheRequest(IUIAutomationCacheRequest** request)
{
    if (request == nullptr) {
        return E_POINTER;
    }
    *request = new (std::nothrow) WindowTreeCacheRequest;
    return *request != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WindowTreeAutomation::ElementFromHandleBuildCache(UIA_HWND window,
                                                          IUIAutomationCacheRequest* request,
                                                          IUIAutomationElement** element)
{
    if (element == nullptr) {
        return E_POINTER;
    }
    *element = nullptr;
    // Checked after *element is cleared, so each failure from here on leaves the caller with a
    // null element.
    if (request == nullptr) {
        return E_POINTER;
    }
    HWND handle = static_cast<HWND>(window);
    if (!IsWindow(handle)) {
        return E_INVALIDARG;
    }
    // Asking for the private id tells whether the request is of this file's class; success also
    // takes a reference that keeps it alive during Build and is dropped straight after.
    WindowTreeCacheRequest* own = nullptr;
    if (FAILED(request->QueryInterface(__uuidof(WindowTreeCacheRequest),
                                       reinterpret_cast<void**>(&own)))) {
        // A request made by another automation object cannot be read here.
        return E_INVALIDARG;
    }
    WindowTreeElement* root;
    HRESULT hr = WindowTreeElement::Build(handle, *own, 0, &root);
    own->Release();
    if (SUCCEEDED(hr)) {
        *element = root;
    }
    return hr;
}
