/*
 * Lets a class stand in for a UI Automation client object by overriding just the calls it wants to
 * answer. One template carries the IUnknown part, and four classes built on it give a failing
 * default for the automation object, elements, element arrays and cache requests. A call arrives
 * through the interface's vtable and lands in the derived override if there is one, otherwise in
 * the default, which fails at once without touching its arguments. The only state is a reference
 * count that starts at one for the creator, so objects must come from new and end through Release,
 * not delete.
 */
#pragma once
// Bases for objects of the program's own that implement the UI Automation client interfaces:
// reference counting, QueryInterface for the one interface, and E_NOTIMPL for every slot that
// a derived class does not override.
#include "capture/UIAutomation.h"

// Derives from exactly one COM interface, so there is a single vtable pointer and a single
// IUnknown. The interface's own slots keep the order of its declaration; the virtual destructor
// added below comes after them and does not shift what COM callers index. The Interface argument
// needs a uuid attached to it, because QueryInterface uses __uuidof on it.
template <class Interface>
class UnknownImpl : public Interface {
public:
    // The new object already counts its creator as a holder. Whoever called new owes one Release,
    // and should hand the pointer to a smart pointer by attaching, since an extra AddRef there
    // would leave the count one too high and the object would never be deleted.
    UnknownImpl() : references(1) {}
    // A copy would start life with a count describing holders of a different object, so copying is
    // ruled out here and, through the base, in every derived class that does not write its own
    // copy constructor.
    UnknownImpl(const UnknownImpl&) = delete;
    // Assignment would overwrite a live count with another object's count, leading to early
    // deletion or a leak.
    UnknownImpl& operator=(const UnknownImpl&) = delete;

    // Answers for IUnknown and the one template interface. A derived class that also implements a
    // further interface, such as a later numbered version of the same one, has to override this,
    // or clients asking for it get E_NOINTERFACE and must fall back to the base interface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // With no place to store a result, neither the success nor the failure path below could
        // write its answer, so this test has to come first.
        if (object == nullptr) {
            return E_POINTER;
        }
        // Both ids yield the same pointer. That keeps COM's identity rule: two pointers refer to
        // one object exactly when their IUnknown pointers are equal.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
            *object = static_cast<Interface*>(this);
            // The pointer just stored is a new reference owned by the caller, who must release it.
            // With a count of 1 before the call it is 2 afterwards, so dropping either pointer
            // leaves the object alive for the other.
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        // The result was cleared first, so a caller that ignores the return code finds null and
        // not a stale pointer. The count is unchanged on this path, and nothing needs releasing.
        return E_NOINTERFACE;
    }
    // The interlocked step makes the increment atomic, so references taken on several threads at
    // once are all counted. This covers the count alone; fields added by a derived class need
    // their own locking.
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        // InterlockedIncrement returns the value after the addition, so the first AddRef on a new
        // object reports 2.
        return static_cast<ULONG>(InterlockedIncrement(&references));
    }
    // Drops one reference and destroys the object when none are left. Starting from 2, the first
    // call returns 1 and leaves the object in place; the second returns 0 after deleting it. The
    // caller must not use its pointer after either call.
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result of the decrement is kept in a local for two reasons. When two threads release
        // together, only one of them sees zero, so the object is deleted once; rereading the
        // member could let both see it. The member is also gone once the object is deleted.
        LONG left = InterlockedDecrement(&references);
        if (left == 0) {
            // Requires an object allocated with plain new; a local, a class member or a
            // placement-constructed object would have storage that delete cannot free. The virtual
            // destructor makes this run the derived class's cleanup too.
            delete this;
        }
        // Reads only the local, since this object may no longer exist here. The value suits tests
        // and tracing; with other threads holding references it can be out of date on return.
        return static_cast<ULONG>(left);
    }

protected:
    // Protected so that code holding an UnknownImpl pointer cannot delete it and bypass the count.
    // Virtual because Release deletes through this base type, and derived classes with fields of
    // their own rely on their destructors being reached.
    virtual ~UnknownImpl() = default;

private:
    // Number of outstanding references, including the creator's. It is a signed LONG because the
    // Interlocked functions work on that type, and it is cast to ULONG only for the return values.
    // Change it only through AddRef and Release.
    LONG references;
};

// The two calls belong together: a client reads the length and then asks for indexes 0 to length
// minus 1. Override both, as a length without elements, or elements without a length, leaves such
// a loop with nothing to work on.
class ElementArrayStub : public UnknownImpl<IUIAutomationElementArray> {
public:
    // Fails without writing the length, so a caller must check the HRESULT before looping; an
    // uninitialised int would otherwise set the bound.
    HRESULT STDMETHODCALLTYPE get_Length(int*) override { return E_NOTIMPL; }
    // An override that returns a stored element must AddRef it first, because the caller will
    // release what it receives.
    HRESULT STDMETHODCALLTYPE GetElement(int, IUIAutomationElement**) override { return E_NOTIMPL; }
};

// A cache request collects the properties, patterns, scope and filter that a BuildCache call
// should prefetch. An override that records them needs the matching readers to report the same
// values, since each getter and setter here fails independently of its partner.
class CacheRequestStub : public UnknownImpl<IUIAutomationCacheRequest> {
public:
    HRESULT STDMETHODCALLTYPE AddProperty(PROPERTYID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddPattern(PATTERNID) override { return E_NOTIMPL; }
    // A clone is a separate object with its own count of 1, so an override creates it with new and
    // passes that first reference to the caller.
    HRESULT STDMETHODCALLTYPE Clone(IUIAutomationCacheRequest**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TreeScope(TreeScope*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_TreeScope(TreeScope) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TreeFilter(IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    // The condition stays owned by the caller. An override that stores it needs its own AddRef,
    // released when the filter is replaced or the request is destroyed.
    HRESULT STDMETHODCALLTYPE put_TreeFilter(IUIAutomationCondition*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AutomationElementMode(AutomationElementMode*) override
    {
        return E_NOTIMPL;
    }
    // The mode tells whether returned elements keep a link to the live UI or hold cached data
    // only. In the second case the Current getters and live calls on those elements are not
    // usable.
    HRESULT STDMETHODCALLTYPE put_AutomationElementMode(AutomationElementMode) override
    {
        return E_NOTIMPL;
    }
};

// Default element in which every query fails. The properties come in two families: the Current
// ones ask the live UI, while the Cached ones read what an earlier BuildCache call fetched. They
// are separate slots, so overriding get_CurrentName leaves get_CachedName failing, and a derived
// class must cover whichever family its clients read.
class ElementStub : public UnknownImpl<IUIAutomationElement> {
public:
    HRESULT STDMETHODCALLTYPE SetFocus() override { return E_NOTIMPL; }
    // An override gives the caller a SAFEARRAY to destroy, so it returns a fresh array or a copy,
    // not one the object keeps.
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY**) override { return E_NOTIMPL; }
    // In UI Automation a search that matches nothing succeeds with a null element. The E_NOTIMPL
    // returned here is different: it tells the client the search did not take place.
    HRESULT STDMETHODCALLTYPE FindFirst(
        TreeScope, IUIAutomationCondition*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    // The array handed back by an override is itself a counted object; a class derived from
    // ElementArrayStub can fill that role.
    HRESULT STDMETHODCALLTYPE FindAll(
        TreeScope, IUIAutomationCondition*, IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    // The BuildCache variants are separate slots that do not pass through the plain ones.
    // Overriding FindFirst alone has no effect on a client that searches with a cache request.
    HRESULT STDMETHODCALLTYPE FindFirstBuildCache(TreeScope, IUIAutomationCondition*,
        IUIAutomationCacheRequest*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindAllBuildCache(TreeScope, IUIAutomationCondition*,
        IUIAutomationCacheRequest*, IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    // Returns a new element carrying refreshed cached values; the element it is called on is not
    // updated in place.
    HRESULT STDMETHODCALLTYPE BuildUpdatedCache(
        IUIAutomationCacheRequest*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    // The generic route to a property by id. It is not connected to the named getters further
    // down, so an override of get_CurrentName has to be matched here if clients may also ask for
    // the name by its property id.
    HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(PROPERTYID, VARIANT*) override
    {
        return E_NOTIMPL;
    }
    // The BOOL asks for default values to be ignored, so that an unsupported property is reported
    // as such instead of being given a default.
    HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PROPERTYID, BOOL, VARIANT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(PROPERTYID, VARIANT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(PROPERTYID, BOOL, VARIANT*) override
    {
        return E_NOTIMPL;
    }
    // Takes the wanted interface id and fills a void pointer, so an override has to store a
    // pointer of exactly that interface with a reference added. GetCurrentPattern returns a plain
    // IUnknown that the caller must query itself.
    HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(PATTERNID, REFIID, void**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCachedPatternAs(PATTERNID, REFIID, void**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentPattern(PATTERNID, IUnknown**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCachedPattern(PATTERNID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCachedParent(IUIAutomationElement**) override { return E_NOTIMPL; }
    // Depends on the scope of the cache request: children are there only if it included them, so
    // an override should agree with what its BuildCache methods claim to have fetched.
    HRESULT STDMETHODCALLTYPE GetCachedChildren(IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentControlType(CONTROLTYPEID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType(BSTR*) override { return E_NOTIMPL; }
    // For the string getters an override allocates with SysAllocString or a relative, because the
    // caller frees the result with SysFreeString. A pointer to a literal or to a member buffer
    // would break that.
    HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentAccessKey(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentAutomationId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentClassName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentHelpText(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentCulture(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsControlElement(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsContentElement(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsPassword(BOOL*) override { return E_NOTIMPL; }
    // UIA_HWND is the handle type used by these interfaces; an override working with an ordinary
    // HWND may need a cast to match this signature.
    HRESULT STDMETHODCALLTYPE get_CurrentNativeWindowHandle(UIA_HWND*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentItemType(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsOffscreen(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentOrientation(OrientationType*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentFrameworkId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsRequiredForForm(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentItemStatus(BSTR*) override { return E_NOTIMPL; }
    // The rectangle is in screen coordinates, not relative to a window, which matters to an
    // override that computes it from client-area positions.
    HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentLabeledBy(IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentAriaRole(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentAriaProperties(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsDataValidForForm(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentControllerFor(IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentDescribedBy(IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentFlowsTo(IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentProviderDescription(BSTR*) override { return E_NOTIMPL; }
    // From here to get_CachedProviderDescription the slots mirror the Current getters one for one,
    // with the same result types and ownership rules.
    HRESULT STDMETHODCALLTYPE get_CachedProcessId(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedControlType(CONTROLTYPEID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedLocalizedControlType(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedAcceleratorKey(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedAccessKey(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedHasKeyboardFocus(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsKeyboardFocusable(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedAutomationId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedClassName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedHelpText(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedCulture(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsControlElement(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsContentElement(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsPassword(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedNativeWindowHandle(UIA_HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedItemType(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsOffscreen(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedOrientation(OrientationType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedFrameworkId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsRequiredForForm(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedItemStatus(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedBoundingRectangle(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedLabeledBy(IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CachedAriaRole(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedAriaProperties(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedIsDataValidForForm(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CachedControllerFor(IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CachedDescribedBy(IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CachedFlowsTo(IUIAutomationElementArray**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_CachedProviderDescription(BSTR*) override { return E_NOTIMPL; }
    // Has two results: the point, and a flag saying whether there is one. An override without a
    // clickable point can therefore succeed with the flag set to FALSE.
    HRESULT STDMETHODCALLTYPE GetClickablePoint(POINT*, BOOL*) override { return E_NOTIMPL; }
};

// Default for the root automation object, from which clients obtain elements, conditions, walkers
// and cache requests. No method here calls another, so a derived class has to override the whole
// chain a client follows: for a cached lookup by window, both CreateCacheRequest and
// ElementFromHandleBuildCache.
class AutomationStub : public UnknownImpl<IUIAutomation> {
public:
    HRESULT STDMETHODCALLTYPE CompareElements(
        IUIAutomationElement*, IUIAutomationElement*, BOOL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY*, SAFEARRAY*, BOOL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ElementFromHandle(UIA_HWND, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(
        IUIAutomationCacheRequest*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(
        UIA_HWND, IUIAutomationCacheRequest*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(
        POINT, IUIAutomationCacheRequest*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(
        IUIAutomationCacheRequest*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateTreeWalker(
        IUIAutomationCondition*, IUIAutomationTreeWalker**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ContentViewWalker(IUIAutomationTreeWalker**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_RawViewWalker(IUIAutomationTreeWalker**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_RawViewCondition(IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ControlViewCondition(IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ContentViewCondition(IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    // The usual place for an override to return an object derived from CacheRequestStub. Its
    // initial count of 1 can pass straight to the caller, with no further AddRef.
    HRESULT STDMETHODCALLTYPE CreateCacheRequest(IUIAutomationCacheRequest**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateFalseCondition(IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    // The VARIANT arrives by value, but any string or array inside it still belongs to the caller.
    // An override copies it with VariantCopy if it must keep it, and does not clear the argument.
    HRESULT STDMETHODCALLTYPE CreatePropertyCondition(
        PROPERTYID, VARIANT, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreatePropertyConditionEx(
        PROPERTYID, VARIANT, PropertyConditionFlags, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateAndCondition(
        IUIAutomationCondition*, IUIAutomationCondition*, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateAndConditionFromArray(
        SAFEARRAY*, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    // The int is the number of conditions at the first pointer; the last parameter, though of the
    // same type, is the single result.
    HRESULT STDMETHODCALLTYPE CreateAndConditionFromNativeArray(
        IUIAutomationCondition**, int, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateOrCondition(
        IUIAutomationCondition*, IUIAutomationCondition*, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateOrConditionFromArray(
        SAFEARRAY*, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateOrConditionFromNativeArray(
        IUIAutomationCondition**, int, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateNotCondition(
        IUIAutomationCondition*, IUIAutomationCondition**) override
    {
        return E_NOTIMPL;
    }
    // Failing here means that no handler is stored or referenced, so the caller's handler will
    // receive no events through this object. An override that accepts one has to AddRef it and
    // release it on removal.
    HRESULT STDMETHODCALLTYPE AddAutomationEventHandler(EVENTID, IUIAutomationElement*, TreeScope,
        IUIAutomationCacheRequest*, IUIAutomationEventHandler*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveAutomationEventHandler(
        EVENTID, IUIAutomationElement*, IUIAutomationEventHandler*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandlerNativeArray(IUIAutomationElement*,
        TreeScope, IUIAutomationCacheRequest*, IUIAutomationPropertyChangedEventHandler*,
        PROPERTYID*, int) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandler(IUIAutomationElement*, TreeScope,
        IUIAutomationCacheRequest*, IUIAutomationPropertyChangedEventHandler*, SAFEARRAY*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemovePropertyChangedEventHandler(
        IUIAutomationElement*, IUIAutomationPropertyChangedEventHandler*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddStructureChangedEventHandler(IUIAutomationElement*, TreeScope,
        IUIAutomationCacheRequest*, IUIAutomationStructureChangedEventHandler*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveStructureChangedEventHandler(
        IUIAutomationElement*, IUIAutomationStructureChangedEventHandler*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddFocusChangedEventHandler(
        IUIAutomationCacheRequest*, IUIAutomationFocusChangedEventHandler*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveFocusChangedEventHandler(
        IUIAutomationFocusChangedEventHandler*) override
    {
        return E_NOTIMPL;
    }
    // Also fails, although no handler can have been registered through the defaults. Shutdown code
    // that treats a failed HRESULT as an error will notice this unless a derived class overrides
    // it.
    HRESULT STDMETHODCALLTYPE RemoveAllEventHandlers() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IntNativeArrayToSafeArray(int*, int, SAFEARRAY**) override
    {
        return E_NOTIMPL;
    }
    // An override allocates the native array with CoTaskMemAlloc, since the caller frees it with
    // CoTaskMemFree, and reports the element count through the last parameter.
    HRESULT STDMETHODCALLTYPE IntSafeArrayToNativeArray(SAFEARRAY*, int**, int*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RectToVariant(RECT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VariantToRect(VARIANT, RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SafeArrayToRectNativeArray(SAFEARRAY*, RECT**, int*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateProxyFactoryEntry(
        IUIAutomationProxyFactory*, IUIAutomationProxyFactoryEntry**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ProxyFactoryMapping(IUIAutomationProxyFactoryMapping**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyProgrammaticName(PROPERTYID, BSTR*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProgrammaticName(PATTERNID, BSTR*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE PollForPotentialSupportedPatterns(
        IUIAutomationElement*, SAFEARRAY**, SAFEARRAY**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE PollForPotentialSupportedProperties(
        IUIAutomationElement*, SAFEARRAY**, SAFEARRAY**) override
    {
        return E_NOTIMPL;
    }
    // Works together with get_ReservedNotSupportedValue: a property value counts as unsupported
    // when it holds that reserved object. Override the two consistently, or values marked by one
    // will not be recognised by the other.
    HRESULT STDMETHODCALLTYPE CheckNotSupported(VARIANT, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReservedNotSupportedValue(IUnknown**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ReservedMixedAttributeValue(IUnknown**) override
    {
        return E_NOTIMPL;
    }
    // The int is the child id that goes with the IAccessible, where 0 (CHILDID_SELF) means the
    // object itself and not one of its simple children.
    HRESULT STDMETHODCALLTYPE ElementFromIAccessible(
        IAccessible*, int, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ElementFromIAccessibleBuildCache(
        IAccessible*, int, IUIAutomationCacheRequest*, IUIAutomationElement**) override
    {
        return E_NOTIMPL;
    }
};
