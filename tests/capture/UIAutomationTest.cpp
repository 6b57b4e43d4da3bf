/*
 * Checks three things about UI Automation: that the interface declarations put methods in the
 * platform's vtable slots, that CreateAutomation gives an object whether or not the platform's
 * class is registered, and that WindowTreeAutomation describes a tree of windows as cached
 * elements. For the last, the fixture makes the automation object, a cache request for two
 * properties, and a root window with two children and a grandchild. Tests choose a scope on the
 * request, build an element from a window and read cached values from it; whatever the request
 * left out has to fail. Interface pointers handed out are references the tests must release.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include "TestWindows.h"
#include "capture/ElementFinder.h"
#include "capture/WindowTreeAutomation.h"

using namespace testwindows;

namespace {

// The vtable slot of a virtual member function, from its pointer-to-member (the Itanium C++
// ABI that g++ follows: 1 + the slot's byte offset).
template <class F>
int Slot(F function)
{
    // A member pointer under this ABI is two words; for a virtual function the first encodes the
    // slot and the second is the adjustment of this, which the slot number does not need.
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjust;
    } raw;
    // Stops the build on a compiler that lays member pointers out in another size, where the
    // arithmetic below would mean nothing.
    static_assert(sizeof(function) == sizeof(raw), "unexpected member pointer layout");
    // The bytes are copied because a member pointer cannot be cast to an integer.
    std::memcpy(&raw, &function, sizeof(raw));
    // With 8-byte pointers slot 3 lies at offset 24 and is stored as 25, so (25 - 1) / 8 = 3.
    return static_cast<int>((raw.pointer - 1) / sizeof(void*));
}

// A platform object is called through these slots, so each must sit where the platform's
// vtable has it (0 to 2 are IUnknown's).
TEST(UIAutomationDeclarationsTest, SlotsSitInThePlatformOrder)
{
    // One method missing from a declaration, or one too many, moves every slot after it. Samples
    // from early to late in each interface therefore show where the count goes wrong.
    EXPECT_EQ(Slot(&IUIAutomation::CompareElements), 3);
    EXPECT_EQ(Slot(&IUIAutomation::ElementFromHandleBuildCache), 10);
    EXPECT_EQ(Slot(&IUIAutomation::CreateCacheRequest), 20);
    EXPECT_EQ(Slot(&IUIAutomation::CreateNotCondition), 31);
    EXPECT_EQ(Slot(&IUIAutomation::RemoveAllEventHandlers), 41);
    EXPECT_EQ(Slot(&IUIAutomation::ElementFromIAccessibleBuildCache), 57);

    EXPECT_EQ(Slot(&IUIAutomationCacheRequest::AddProperty), 3);
    EXPECT_EQ(Slot(&IUIAutomationCacheRequest::put_TreeScope), 7);
    EXPECT_EQ(Slot(&IUIAutomationCacheRequest::put_AutomationElementMode), 11);

    EXPECT_EQ(Slot(&IUIAutomationElementArray::get_Length), 3);
    EXPECT_EQ(Slot(&IUIAutomationElementArray::GetElement), 4);

    EXPECT_EQ(Slot(&IUIAutomationElement::SetFocus), 3);
    EXPECT_EQ(Slot(&IUIAutomationElement::GetCachedChildren), 19);
    EXPECT_EQ(Slot(&IUIAutomationElement::get_CurrentProcessId), 20);
    EXPECT_EQ(Slot(&IUIAutomationElement::get_CurrentIsOffscreen), 38);
    EXPECT_EQ(Slot(&IUIAutomationElement::get_CurrentBoundingRectangle), 43);
    EXPECT_EQ(Slot(&IUIAutomationElement::get_CurrentProviderDescription), 51);
    // The cached getters follow the current ones in the same order, 32 slots later: process id 20
    // and 52, offscreen 38 and 70, bounding rectangle 43 and 75.
    EXPECT_EQ(Slot(&IUIAutomationElement::get_CachedProcessId), 52);
    EXPECT_EQ(Slot(&IUIAutomationElement::get_CachedIsOffscreen), 70);
    EXPECT_EQ(Slot(&IUIAutomationElement::get_CachedBoundingRectangle), 75);
    EXPECT_EQ(Slot(&IUIAutomationElement::GetClickablePoint), 84);
}

TEST(UIAutomationDeclarationsTest, CreateAutomationGivesAnObjectOnThisSystem)
{
    // S_FALSE, for a thread already initialised, counts as success too and also needs its own
    // CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IUIAutomation* platform = nullptr;
    // The platform is asked directly first, so that the test knows which kind of object to expect
    // from CreateAutomation.
    HRESULT registered = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IUIAutomation, reinterpret_cast<void**>(&platform));
    // Goes into the test report, so a run shows which of the two cases it covered.
    RecordProperty("platformAutomation", registered == S_OK ? "registered" : "not registered");
    if (platform != nullptr) {
        platform->Release();
    }
    IUIAutomation* automation = nullptr;
    EXPECT_EQ(CreateAutomation(&automation), S_OK);
    ASSERT_NE(automation, nullptr);
    if (registered == REGDB_E_CLASSNOTREG) {
        // The window-tree layer stands in: it has no root element to give.
        IUIAutomationElement* root = nullptr;
        EXPECT_EQ(automation->GetRootElement(&root), E_NOTIMPL);
    }
    // Has to come before CoUninitialize, which may unload the library that holds the object's
    // code.
    automation->Release();
    CoUninitialize();
}

class WindowTreeAutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(WindowTreeAutomation::Create(&automation), S_OK);
        ASSERT_EQ(automation->CreateCacheRequest(&request), S_OK);
        // These two properties are what the built elements can answer from the cache; the last
        // part of OnlyWhatTheRequestAskedForIsCached uses a request without them.
        ASSERT_EQ(request->AddProperty(UIA_IsOffscreenPropertyId), S_OK);
        ASSERT_EQ(request->AddProperty(UIA_BoundingRectanglePropertyId), S_OK);
        root = windows.TopLevel(WS_POPUP, 50, 60, 300, 200);
        // The children are not recorded in windows; they are destroyed together with root.
        first = windows.Child(root, 10, 10, 100, 50);
        second = windows.Child(root, 10, 100, 100, 50, true);
        grandchild = windows.Child(first, 5, 5, 20, 20);
        // Fixes the order of the siblings, so the tests do not depend on where CreateWindowExW
        // puts a new child.
        SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT in SetUp stopped halfway, so either pointer may still
        // be null.
        if (request != nullptr) {
            request->Release();
        }
        if (automation != nullptr) {
            automation->Release();
        }
    }

    // Sets the scope on the shared request, where it stays until the next change, and builds from
    // root. It uses EXPECT because ASSERT cannot be used in a function that returns a value;
    // callers check for null and release the element.
    IUIAutomationElement* Build(TreeScope scope)
    {
        EXPECT_EQ(request->put_TreeScope(scope), S_OK);
        IUIAutomationElement* element = nullptr;
        EXPECT_EQ(automation->ElementFromHandleBuildCache(root, request, &element), S_OK);
        return element;
    }

    // The child has a reference of its own, so it outlives the array released here and the caller
    // must release it. Null comes back when there is no array.
    static IUIAutomationElement* ChildAt(IUIAutomationElement* element, int index)
    {
        IUIAutomationElementArray* children = nullptr;
        EXPECT_EQ(element->GetCachedChildren(&children), S_OK);
        if (children == nullptr) {
            return nullptr;
        }
        IUIAutomationElement* child = nullptr;
        EXPECT_EQ(children->GetElement(index, &child), S_OK);
        children->Release();
        return child;
    }

    Windows windows;
    IUIAutomation* automation = nullptr;
    IUIAutomationCacheRequest* request = nullptr;
    HWND root, first, second, grandchild;
};

TEST_F(WindowTreeAutomationTest, SubtreeHoldsChildWindowsInZOrderWithTheirRectanglesAndVisibility)
{
    IUIAutomationElement* element = Build(TreeScope_Subtree);
    ASSERT_NE(element, nullptr);
    RECT rect;
    ASSERT_EQ(element->get_CachedBoundingRectangle(&rect), S_OK);
    EXPECT_TRUE(SameRect(rect, WindowRect(root)));
    // Starts as the wrong answer, so a getter that succeeds without writing is noticed.
    BOOL offscreen = TRUE;
    ASSERT_EQ(element->get_CachedIsOffscreen(&offscreen), S_OK);
    EXPECT_FALSE(offscreen);

    IUIAutomationElementArray* children = nullptr;
    ASSERT_EQ(element->GetCachedChildren(&children), S_OK);
    ASSERT_NE(children, nullptr);
    int length = 0;
    ASSERT_EQ(children->get_Length(&length), S_OK);
    EXPECT_EQ(length, 2);
    // A non-null value that is never dereferenced: it shows that the failing call clears its
    // output. Index 2 is the first one past an array of two.
    IUIAutomationElement* bad = reinterpret_cast<IUIAutomationElement*>(1);
    EXPECT_EQ(children->GetElement(2, &bad), E_INVALIDARG);
    EXPECT_EQ(bad, nullptr);
    children->Release();

    // first was raised to the top of its siblings, so it comes first; second is hidden.
    struct Expected {
        HWND window;
        BOOL offscreen;
    } expected[] = {{first, FALSE}, {second, TRUE}};
    for (int i = 0; i < 2; ++i) {
        IUIAutomationElement* child = ChildAt(element, i);
        ASSERT_NE(child, nullptr);
        UIA_HWND handle = nullptr;
        EXPECT_EQ(child->get_CachedNativeWindowHandle(&handle), S_OK);
        EXPECT_EQ(handle, expected[i].window) << i;
        ASSERT_EQ(child->get_CachedBoundingRectangle(&rect), S_OK);
        // The hidden child still reports its real rectangle; only the offscreen flag sets it
        // apart.
        EXPECT_TRUE(SameRect(rect, WindowRect(expected[i].window))) << i;
        ASSERT_EQ(child->get_CachedIsOffscreen(&offscreen), S_OK);
        EXPECT_EQ(offscreen, expected[i].offscreen) << i;
        child->Release();
    }

    // A leaf's children were cached, and there are none: no array at all.
    IUIAutomationElement* firstElement = ChildAt(element, 0);
    // This is grandchild, the only child of first.
    IUIAutomationElement* leaf = ChildAt(firstElement, 0);
    ASSERT_NE(leaf, nullptr);
    // Again a non-null start value, since the call must write null and not merely succeed.
    children = reinterpret_cast<IUIAutomationElementArray*>(1);
    EXPECT_EQ(leaf->GetCachedChildren(&children), S_OK);
    EXPECT_EQ(children, nullptr);
    leaf->Release();
    firstElement->Release();
    element->Release();
}

TEST_F(WindowTreeAutomationTest, OnlyWhatTheRequestAskedForIsCached)
{
    // The element alone: no children cached.
    IUIAutomationElement* element = Build(TreeScope_Element);
    IUIAutomationElementArray* children = nullptr;
    // Failure here means that children were not asked for, unlike the leaf above, where success
    // with a null array means that there are none.
    EXPECT_TRUE(FAILED(element->GetCachedChildren(&children)));
    element->Release();

    // Children but not descendants: the grandchild level is not cached, nor the root's
    // own properties.
    element = Build(TreeScope_Children);
    RECT rect;
    EXPECT_TRUE(FAILED(element->get_CachedBoundingRectangle(&rect)));
    // Index 0 is first, which does have a child window, so the failure to give its children comes
    // from the scope and not from an empty list.
    IUIAutomationElement* child = ChildAt(element, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->get_CachedBoundingRectangle(&rect), S_OK);
    EXPECT_TRUE(FAILED(child->GetCachedChildren(&children)));
    child->Release();
    element->Release();

    // A property that was not added is not cached.
    IUIAutomationCacheRequest* bare = nullptr;
    // The scope is the full subtree and only the properties are left out, so a failing getter can
    // be put down to them alone.
    ASSERT_EQ(automation->CreateCacheRequest(&bare), S_OK);
    ASSERT_EQ(bare->put_TreeScope(TreeScope_Subtree), S_OK);
    ASSERT_EQ(automation->ElementFromHandleBuildCache(root, bare, &element), S_OK);
    BOOL offscreen;
    EXPECT_TRUE(FAILED(element->get_CachedIsOffscreen(&offscreen)));
    element->Release();
    bare->Release();
}

TEST_F(WindowTreeAutomationTest, GoneWindowsAndBadArgumentsFail)
{
    ASSERT_EQ(request->put_TreeScope(TreeScope_Subtree), S_OK);
    EXPECT_EQ(request->put_TreeScope(TreeScope_Parent), E_INVALIDARG);
    // Made and destroyed at once to get a handle that was valid and no longer is.
    HWND gone = windows.Child(root, 0, 0, 5, 5);
    DestroyWindow(gone);
    IUIAutomationElement* element = reinterpret_cast<IUIAutomationElement*>(1);
    EXPECT_TRUE(FAILED(automation->ElementFromHandleBuildCache(gone, request, &element)));
    EXPECT_EQ(element, nullptr);
    // The window is valid this time, so the error can only come from the null request.
    EXPECT_EQ(automation->ElementFromHandleBuildCache(root, nullptr, &element), E_POINTER);
    // Everything the search does not call is not implemented.
    IUIAutomationElement* rootElement = nullptr;
    EXPECT_EQ(automation->GetRootElement(&rootElement), E_NOTIMPL);
}

}  // namespace
