/*
 * Lets client code ask the automation object for an element by window or screen point and read its
 * properties and children from a snapshot taken in one round trip. IUIAutomation makes a cache
 * request; the request is told which properties and how much of the tree to fetch; a BuildCache
 * call takes it and returns an element; the element's cached getters and child arrays then read
 * what was fetched. Each method returns an HRESULT, and results come back through out pointers. An
 * interface pointer received that way is a reference the caller must release.
 */
#pragma once
// The UI Automation client interfaces that the element search calls. The mingw-w64 headers
// carry the property and pattern ids and the provider side but none of the client
// interfaces, so they are declared here, every slot in the platform's vtable order: a
// platform object is called through these declarations, and the program's own automation
// layer (WindowTreeAutomation.h) implements them.
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>
#include <uiautomationclient.h>

// As wide as HWND, so the binary layout of a call is the same with either. An HWND converts to it
// implicitly, but a handle read back through it needs a cast before it can go to a window
// function.
typedef void* UIA_HWND;

// Bit values that cross the interface as a 32-bit number, so they must keep the platform's values.
// Subtree is 1 | 2 | 4 = 7: the element, its children and everything deeper. Combining flags
// outside the enum gives an int, so a call with Children | Descendants (6, the subtree without its
// root) needs a cast back to TreeScope.
enum TreeScope {
    TreeScope_None = 0x0,
    TreeScope_Element = 0x1,
    TreeScope_Children = 0x2,
    TreeScope_Descendants = 0x4,
    TreeScope_Parent = 0x8,
    TreeScope_Ancestors = 0x10,
    TreeScope_Subtree = TreeScope_Element | TreeScope_Children | TreeScope_Descendants
};

// Bits that change how a string property is compared in CreatePropertyConditionEx. Both together
// make 3, which needs a cast because the or of two enumerators is an int.
enum PropertyConditionFlags {
    PropertyConditionFlags_None = 0x0,
    PropertyConditionFlags_IgnoreCase = 0x1,
    PropertyConditionFlags_MatchSubstring = 0x2
};

// Chooses whether elements from a cache request keep their link to the live interface object. With
// None they carry only the snapshot: the cached getters work, while the current ones and the
// pattern calls that need the live object fail. Full keeps both.
enum AutomationElementMode {
    AutomationElementMode_None = 0,
    AutomationElementMode_Full = 1
};

// Result type of the two orientation getters. None is an ordinary answer for an element that has
// no direction, not a failure, which is told by the HRESULT.
enum OrientationType {
    OrientationType_None = 0,
    OrientationType_Horizontal = 1,
    OrientationType_Vertical = 2
};

// Interfaces that appear only as parameter types of slots the program never calls.
struct IUIAutomationCondition;
// Incomplete types are enough for pointer parameters, and null can be passed for them. Nothing can
// be called through such a pointer, not even Release, because the compiler does not know that the
// type derives from IUnknown. Using one of these interfaces first needs its full declaration, with
// its slots in order, and its id.
struct IUIAutomationTreeWalker;
struct IUIAutomationEventHandler;
struct IUIAutomationPropertyChangedEventHandler;
struct IUIAutomationStructureChangedEventHandler;
struct IUIAutomationFocusChangedEventHandler;
struct IUIAutomationProxyFactory;
struct IUIAutomationProxyFactoryEntry;
struct IUIAutomationProxyFactoryMapping;

// Declared ahead because the interfaces refer to one another: the array hands out elements, while
// the element hands out arrays and takes cache requests.
struct IUIAutomationElement;
struct IUIAutomationElementArray;
struct IUIAutomationCacheRequest;

// A counted list of elements. IUnknown fills slots 0 to 2 of every interface here, so get_Length
// is slot 3 and GetElement slot 4; an object implementing the interface must match that.
struct IUIAutomationElementArray : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
    // Valid indexes run from 0 to length - 1: with a length of 3 they are 0, 1 and 2. Each
    // successful call gives a reference of its own, so a loop over the array must release every
    // element, including on an early exit.
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) = 0;
};

// Describes what a BuildCache call is to fetch. It has to be filled in before that call, since a
// change made afterwards does not reach elements already returned.
struct IUIAutomationCacheRequest : public IUnknown {
    // Only properties added here can be read later through the cached getters. Code that starts to
    // read another cached property must add its id to the request too, or the getter fails.
    virtual HRESULT STDMETHODCALLTYPE AddProperty(PROPERTYID propertyId) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPattern(PATTERNID patternId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationCacheRequest** clonedRequest) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TreeScope(TreeScope* scope) = 0;
    // A new request covers the element alone. Walking children through GetCachedChildren needs a
    // scope that includes them, such as TreeScope_Subtree; a wider scope makes the one fetch
    // slower on large trees but saves a call for each node.
    virtual HRESULT STDMETHODCALLTYPE put_TreeScope(TreeScope scope) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TreeFilter(IUIAutomationCondition** filter) = 0;
    // Decides which nodes of the tree take part in the cached subtree. A new request starts with
    // the control view, so raw nodes outside that view are missing from the cached children unless
    // another condition is set.
    virtual HRESULT STDMETHODCALLTYPE put_TreeFilter(IUIAutomationCondition* filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AutomationElementMode(AutomationElementMode* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AutomationElementMode(AutomationElementMode mode) = 0;
};

// One node of the automation tree, seen in two ways: the Current methods ask the provider at the
// time of the call, often across a process boundary, and the Cached methods read the snapshot.
// Slots run from SetFocus at 3 to GetClickablePoint at 84. Removing or moving a declaration, even
// one without a caller, shifts all later slots, so a call would land in a different function with
// different arguments.
struct IUIAutomationElement : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** runtimeId) = 0;
    // Finding no match is a success with a null element, so the pointer has to be tested as well
    // as the HRESULT.
    virtual HRESULT STDMETHODCALLTYPE FindFirst(TreeScope scope, IUIAutomationCondition* condition,
                                                IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll(TreeScope scope, IUIAutomationCondition* condition,
                                              IUIAutomationElementArray** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(TreeScope scope,
                                                          IUIAutomationCondition* condition,
                                                          IUIAutomationCacheRequest* cacheRequest,
                                                          IUIAutomationElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(TreeScope scope,
                                                        IUIAutomationCondition* condition,
                                                        IUIAutomationCacheRequest* cacheRequest,
                                                        IUIAutomationElementArray** found) = 0;
    // Returns a new element holding fresh values; the one it is called on keeps its old snapshot,
    // so a caller that wants the update must go on with the returned pointer.
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUIAutomationCacheRequest* cacheRequest,
                                                        IUIAutomationElement** updatedElement) = 0;
    // The VARIANT belongs to the caller, who clears it with VariantClear, since it may hold a
    // string, an array or an interface reference.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(PROPERTYID propertyId,
                                                              VARIANT* retVal) = 0;
    // With ignoreDefaultValue set, a property that the provider does not supply comes back as the
    // reserved not-supported object instead of a default. CheckNotSupported on IUIAutomation
    // recognizes that object.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PROPERTYID propertyId,
                                                                BOOL ignoreDefaultValue,
                                                                VARIANT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(PROPERTYID propertyId,
                                                             VARIANT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(PROPERTYID propertyId,
                                                               BOOL ignoreDefaultValue,
                                                               VARIANT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(PATTERNID patternId, REFIID riid,
                                                          void** patternObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(PATTERNID patternId, REFIID riid,
                                                         void** patternObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(PATTERNID patternId,
                                                        IUnknown** patternObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPattern(PATTERNID patternId,
                                                       IUnknown** patternObject) = 0;
    // Reaches only an ancestor that is part of the same cached tree; the element at which the
    // fetch started has no cached parent.
    virtual HRESULT STDMETHODCALLTYPE GetCachedParent(IUIAutomationElement** parent) = 0;
    // An element without children gives success and a null array, so a tree walk must test the
    // pointer before asking for the length. If the request's scope did not cover children at this
    // level, the call fails instead.
    virtual HRESULT STDMETHODCALLTYPE GetCachedChildren(IUIAutomationElementArray** children) = 0;

    // First of 32 live property getters, slots 20 to 51. Strings arrive as a BSTR that the caller
    // frees with SysFreeString, and flags as a four-byte BOOL, so a C++ bool must not be used as
    // the target.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(CONTROLTYPEID* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAutomationId(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentClassName(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHelpText(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentCulture(int* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsControlElement(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsContentElement(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsPassword(BOOL* retVal) = 0;
    // Null with a success code for an element that has no window of its own, as is common for
    // controls drawn inside a larger window.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentNativeWindowHandle(UIA_HWND* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentItemType(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsOffscreen(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentOrientation(OrientationType* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentFrameworkId(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsRequiredForForm(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentItemStatus(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentLabeledBy(IUIAutomationElement** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAriaRole(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAriaProperties(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsDataValidForForm(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControllerFor(IUIAutomationElementArray** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentDescribedBy(IUIAutomationElementArray** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentFlowsTo(IUIAutomationElementArray** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProviderDescription(BSTR* retVal) = 0;

    // The cached twins of the 32 getters above, in the same order, slots 52 to 83. A cached getter
    // therefore lies 32 slots after its live one: the bounding rectangle is slot 43 live and slot
    // 75 cached. The two blocks must stay in step.
    virtual HRESULT STDMETHODCALLTYPE get_CachedProcessId(int* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedControlType(CONTROLTYPEID* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedLocalizedControlType(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedName(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedAcceleratorKey(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedAccessKey(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedHasKeyboardFocus(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsKeyboardFocusable(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsEnabled(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedAutomationId(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedClassName(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedHelpText(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedCulture(int* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsControlElement(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsContentElement(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsPassword(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedNativeWindowHandle(UIA_HWND* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedItemType(BSTR* retVal) = 0;
    // FALSE does not promise that the element can be seen: it may be partly clipped or covered by
    // another window.
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsOffscreen(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedOrientation(OrientationType* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedFrameworkId(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsRequiredForForm(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedItemStatus(BSTR* retVal) = 0;
    // Screen coordinates as left, top, right and bottom. The same property read through
    // GetCachedPropertyValue is an array of doubles with left, top, width and height: an element
    // at (10, 20) of 30 by 40 pixels is 10, 20, 40, 60 here and 10, 20, 30, 40 there.
    virtual HRESULT STDMETHODCALLTYPE get_CachedBoundingRectangle(RECT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedLabeledBy(IUIAutomationElement** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedAriaRole(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedAriaProperties(BSTR* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedIsDataValidForForm(BOOL* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedControllerFor(IUIAutomationElementArray** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedDescribedBy(IUIAutomationElementArray** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedFlowsTo(IUIAutomationElementArray** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CachedProviderDescription(BSTR* retVal) = 0;

    // The call can succeed without finding a point; clickable is meaningful only when gotClickable
    // comes back TRUE.
    virtual HRESULT STDMETHODCALLTYPE GetClickablePoint(POINT* clickable, BOOL* gotClickable) = 0;
};

// The entry point, from which first elements and cache requests are obtained. Its slots run from
// CompareElements at 3 to ElementFromIAccessibleBuildCache at 57, and an implementation must
// supply a body for every one of them, or its class stays abstract.
struct IUIAutomation : public IUnknown {
    // Two pointers can differ and still stand for the same interface element, so identity is asked
    // for here and not by comparing pointers.
    virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement* el1,
                                                      IUIAutomationElement* el2,
                                                      BOOL* areSame) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY* runtimeId1,
                                                        SAFEARRAY* runtimeId2, BOOL* areSame) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement** root) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(UIA_HWND hwnd,
                                                        IUIAutomationElement** element) = 0;
    // Takes physical screen coordinates. The returned element carries no cached values; the cached
    // getters need the BuildCache form further down.
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT pt,
                                                       IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(
        IUIAutomationCacheRequest* cacheRequest, IUIAutomationElement** root) = 0;
    // Looks up the element of a window and fills its snapshot in the same call, so no separate
    // BuildUpdatedCache is needed. With a subtree scope the whole tree below the window comes back
    // with it.
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(
        UIA_HWND hwnd, IUIAutomationCacheRequest* cacheRequest, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(
        POINT pt, IUIAutomationCacheRequest* cacheRequest, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(
        IUIAutomationCacheRequest* cacheRequest, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(IUIAutomationCondition* condition,
                                                       IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(
        IUIAutomationCondition** condition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(
        IUIAutomationCondition** condition) = 0;
    // Each call makes an independent request, which starts with element scope, the control view
    // filter and full mode. Anything else has to be set on it before its first use.
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(
        IUIAutomationCacheRequest** cacheRequest) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(
        IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition(
        IUIAutomationCondition** newCondition) = 0;
    // The VARIANT is passed by value but stays the caller's to clear; its type must suit the
    // property, for example a BOOL property needs VT_BOOL.
    virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(
        PROPERTYID propertyId, VARIANT value, IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePropertyConditionEx(
        PROPERTYID propertyId, VARIANT value, PropertyConditionFlags flags,
        IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAndCondition(IUIAutomationCondition* condition1,
                                                         IUIAutomationCondition* condition2,
                                                         IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAndConditionFromArray(
        SAFEARRAY* conditions, IUIAutomationCondition** newCondition) = 0;
    // conditionCount is the number of pointers in the array; a plain C array carries no length of
    // its own, so a wrong count reads past its end.
    virtual HRESULT STDMETHODCALLTYPE CreateAndConditionFromNativeArray(
        IUIAutomationCondition** conditions, int conditionCount,
        IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateOrCondition(IUIAutomationCondition* condition1,
                                                        IUIAutomationCondition* condition2,
                                                        IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateOrConditionFromArray(
        SAFEARRAY* conditions, IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateOrConditionFromNativeArray(
        IUIAutomationCondition** conditions, int conditionCount,
        IUIAutomationCondition** newCondition) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateNotCondition(IUIAutomationCondition* condition,
                                                         IUIAutomationCondition** newCondition) = 0;
    // A handler is later removed with the same event, element and handler that were registered
    // here, so a caller must keep hold of them.
    virtual HRESULT STDMETHODCALLTYPE AddAutomationEventHandler(
        EVENTID eventId, IUIAutomationElement* element, TreeScope scope,
        IUIAutomationCacheRequest* cacheRequest, IUIAutomationEventHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAutomationEventHandler(
        EVENTID eventId, IUIAutomationElement* element, IUIAutomationEventHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandlerNativeArray(
        IUIAutomationElement* element, TreeScope scope, IUIAutomationCacheRequest* cacheRequest,
        IUIAutomationPropertyChangedEventHandler* handler, PROPERTYID* propertyArray,
        int propertyCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandler(
        IUIAutomationElement* element, TreeScope scope, IUIAutomationCacheRequest* cacheRequest,
        IUIAutomationPropertyChangedEventHandler* handler, SAFEARRAY* propertyArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePropertyChangedEventHandler(
        IUIAutomationElement* element, IUIAutomationPropertyChangedEventHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddStructureChangedEventHandler(
        IUIAutomationElement* element, TreeScope scope, IUIAutomationCacheRequest* cacheRequest,
        IUIAutomationStructureChangedEventHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveStructureChangedEventHandler(
        IUIAutomationElement* element, IUIAutomationStructureChangedEventHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddFocusChangedEventHandler(
        IUIAutomationCacheRequest* cacheRequest, IUIAutomationFocusChangedEventHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFocusChangedEventHandler(
        IUIAutomationFocusChangedEventHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllEventHandlers() = 0;
    virtual HRESULT STDMETHODCALLTYPE IntNativeArrayToSafeArray(int* array, int arrayCount,
                                                                SAFEARRAY** safeArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE IntSafeArrayToNativeArray(SAFEARRAY* intArray, int** array,
                                                                int* arrayCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE RectToVariant(RECT rc, VARIANT* var) = 0;
    virtual HRESULT STDMETHODCALLTYPE VariantToRect(VARIANT var, RECT* rc) = 0;
    virtual HRESULT STDMETHODCALLTYPE SafeArrayToRectNativeArray(SAFEARRAY* rects,
                                                                 RECT** rectArray,
                                                                 int* rectArrayCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateProxyFactoryEntry(
        IUIAutomationProxyFactory* factory, IUIAutomationProxyFactoryEntry** factoryEntry) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ProxyFactoryMapping(
        IUIAutomationProxyFactoryMapping** factoryMapping) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyProgrammaticName(PROPERTYID property,
                                                                  BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPatternProgrammaticName(PATTERNID pattern,
                                                                 BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE PollForPotentialSupportedPatterns(
        IUIAutomationElement* element, SAFEARRAY** patternIds, SAFEARRAY** patternNames) = 0;
    virtual HRESULT STDMETHODCALLTYPE PollForPotentialSupportedProperties(
        IUIAutomationElement* element, SAFEARRAY** propertyIds, SAFEARRAY** propertyNames) = 0;
    // Tests a value for the reserved marker that the Ex property getters may return, which saves
    // fetching the marker and comparing interface pointers by hand.
    virtual HRESULT STDMETHODCALLTYPE CheckNotSupported(VARIANT value, BOOL* isNotSupported) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReservedNotSupportedValue(
        IUnknown** notSupportedValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReservedMixedAttributeValue(
        IUnknown** mixedAttributeValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromIAccessible(IAccessible* accessible, int childId,
                                                             IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromIAccessibleBuildCache(
        IAccessible* accessible, int childId, IUIAutomationCacheRequest* cacheRequest,
        IUIAutomationElement** element) = 0;
};

// The class of the platform's automation object, {ff48dba4-60ef-4201-aa87-54103eef594e}.
static const CLSID CLSID_CUIAutomation =
    {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};

// Ties each interface id to its type, so that __uuidof, and with it the IID macros below, yields a
// value. The declarations must follow the structs they name. An id also stands for a fixed slot
// layout: an object that answers QueryInterface for it has to match the declaration above, and a
// changed digit makes a platform object refuse the interface.
__CRT_UUID_DECL(IUIAutomation, 0x30cbe57d, 0xd9d0, 0x452a, 0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48,
                0x25, 0xee)
__CRT_UUID_DECL(IUIAutomationElement, 0xd22108aa, 0x8ac5, 0x49a5, 0x83, 0x7b, 0x37, 0xbb, 0xb3,
                0xd7, 0x59, 0x1e)
__CRT_UUID_DECL(IUIAutomationCacheRequest, 0xb32a92b5, 0xbc25, 0x4078, 0x9c, 0x08, 0xd7, 0xee,
                0x95, 0xc4, 0x8e, 0x03)
__CRT_UUID_DECL(IUIAutomationElementArray, 0x14314595, 0xb4bc, 0x4055, 0x95, 0xf2, 0x58, 0xf2,
                0xe4, 0x2c, 0x98, 0x55)

#define IID_IUIAutomation __uuidof(IUIAutomation)
#define IID_IUIAutomationElement __uuidof(IUIAutomationElement)
#define IID_IUIAutomationCacheRequest __uuidof(IUIAutomationCacheRequest)
#define IID_IUIAutomationElementArray __uuidof(IUIAutomationElementArray)
