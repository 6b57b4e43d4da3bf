#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "TestParent.h"
#include "../../foundation/ThrowCode.h"
#include "framework/ScrollableControl.h"
#include "framework/Static.h"

namespace {

// Reads what the system holds for a bar, which can differ from the controller's own SCROLLINFO;
// LayoutTable compares the two.
SCROLLINFO Bar(HWND window, int bar)
{
    SCROLLINFO info = {sizeof(info), SIF_ALL};
    GetScrollInfo(window, bar, &info);
    return info;
}

// What a subclassing view sees of the control's WM_SIZE: whether a layout was already running,
// and whether the nested message changed anything.
struct SizeVisit {
    bool nested;
    bool changedRanges;
};

class ObservedControl : public ScrollableControl {
public:
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_SIZE) {
            return ScrollableControl::WindowProc(window, message, wParam, lParam);
        }
        Controller* c = GetController();
        // Read before the message is passed on: true here means that an outer layout is still
        // running further up the stack.
        bool nested = c->inSize;
        // These are copies, so they keep the old values for the comparison after the base class
        // has handled the message.
        SCROLLINFO h = c->horizontal, v = c->vertical;
        LRESULT result = ScrollableControl::WindowProc(window, message, wParam, lParam);
        // Only range and page are compared; a changed position would not count.
        bool changed = h.nMax != c->horizontal.nMax || h.nPage != c->horizontal.nPage ||
                       v.nMax != c->vertical.nMax || v.nPage != c->vertical.nPage;
        // Recorded after the base call returns, so a nested visit stands in the list before the
        // outer one that caused it.
        visits.push_back({nested, changed});
        return result;
    }
    std::vector<SizeVisit> visits;
};

class ScrollableControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScrollableControl::RegisterClass();
        // The vertical bar takes its width from the client area's width, and the horizontal bar
        // its height from the client area's height.
        bar = GetSystemMetrics(SM_CXVSCROLL);
        barHeight = GetSystemMetrics(SM_CYHSCROLL);
        ASSERT_NE(control.Create(TestParent(), 104, Rect(0, 0, 400, 300), 0, 0), nullptr);
        // Routes the window's messages through ObservedControl::WindowProc; visits is filled only
        // there.
        control.Subclass();
    }
    void TearDown() override { control.Destroy(); }

    void SetContent(int width, int height)
    {
        // The controller keeps the address of content, so the Static must outlive the control's
        // window. TearDown sees to that by destroying the control before the fixture's members go.
        control.GetController()->SetContent(&content, Size(width, height), 0);
    }
    bool Shows(DWORD styleBit) const
    {
        return (GetWindowLongW(control.GetHandle(), GWL_STYLE) & styleBit) != 0;
    }
    // The content's top-left corner in the control's client coordinates.
    POINT ContentOrigin() const
    {
        RECT rect;
        GetWindowRect(content.GetHandle(), &rect);
        POINT origin = {rect.left, rect.top};
        ScreenToClient(control.GetHandle(), &origin);
        return origin;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0)
    {
        return SendMessageW(control.GetHandle(), message, wParam, lParam);
    }
    // Scrolling forward moves the content the other way: at position (120, 30) its corner lies at
    // (-120, -30) in the client area.
    void ExpectPosition(int x, int y)
    {
        EXPECT_EQ(Bar(control.GetHandle(), SB_HORZ).nPos, x);
        EXPECT_EQ(Bar(control.GetHandle(), SB_VERT).nPos, y);
        Point position = control.GetScrollPosition();
        EXPECT_EQ(position.x, x);
        EXPECT_EQ(position.y, y);
        POINT origin = ContentOrigin();
        EXPECT_EQ(origin.x, -x);
        EXPECT_EQ(origin.y, -y);
    }

    int bar = 0;
    int barHeight = 0;
    ObservedControl control;
    Static content;
};

TEST_F(ScrollableControlTest, ClassAndController)
{
    ScrollableControl::RegisterClass();  // a second time succeeds
    WNDCLASSEXW info = {sizeof(info)};
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"ScrollableControl", &info));
    EXPECT_EQ(info.style, 0x0Bu);
    EXPECT_EQ(info.hbrBackground, GetStockObject(NULL_BRUSH));
    EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_ARROW));

    ScrollableControl::Controller* c = control.GetController();
    EXPECT_EQ(c, GetPropW(control.GetHandle(), L"ScrollableControl"));
    EXPECT_EQ(c->window, control.GetHandle());
    EXPECT_EQ(c->content, nullptr);
    EXPECT_EQ(c->vertical.bar, SB_VERT);
    EXPECT_EQ(c->horizontal.bar, SB_HORZ);
    // SCROLLINFO has seven fields of 4 bytes, which makes 28.
    EXPECT_EQ(c->vertical.cbSize, 28u);
    SetContent(300, 200);
    EXPECT_EQ(c->content, &content);
    // The fixture never creates content itself; SetContent makes its window as a child of the
    // control.
    EXPECT_EQ(GetParent(content.GetHandle()), control.GetHandle());
    EXPECT_EQ(GetDlgCtrlID(content.GetHandle()), 101);

    ScrollableControl other;
    HWND button = CreateWindowExW(0, L"Button", L"", WS_CHILD, 0, 0, 1, 1, TestParent(), nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // 87 is ERROR_INVALID_PARAMETER, for a window of another class; the 1400 below is
    // ERROR_INVALID_WINDOW_HANDLE, as other still has no window.
    EXPECT_EQ(throwCode([&] { other.Attach(button); }), 87u);
    DestroyWindow(button);
    EXPECT_EQ(throwCode([&] { other.GetScrollPosition(); }), 1400u);
    EXPECT_EQ(throwCode([&] { other.SetScrollPosition(Point()); }), 1400u);
}

struct LayoutCase {
    int width;
    int height;
    bool horizontal;
    bool vertical;
};

// Content sizes in a client area of 400 x 300, one after another in the same control. Each is
// laid out twice: a second layout over bars already shown must come to the same answer.
TEST_F(ScrollableControlTest, LayoutTable)
{
    // The table needs a horizontal bar higher than 10 pixels and a vertical one no wider than 20.
    // With bars of 17, 410 x 290 is left 283 of height and needs both, while 380 x 301 is left 383
    // of width and needs only the vertical one.
    const LayoutCase cases[] = {
        {300, 200, false, false},
        {500, 200, true, false},
        {410, 290, true, true},  // too wide; the horizontal bar then makes it too high
        {380, 301, false, true},
        {400, 300, false, false},
        {401, 301, true, true},
        {300, 200, false, false},
    };
    for (const LayoutCase& c : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " pass " << pass);
            if (pass == 0) {
                SetContent(c.width, c.height);
            } else {
                // The message carries a size of 0 x 0, yet the same pages are expected, so the
                // layout has to measure the client area itself.
                Send(WM_SIZE, 0);
            }
            EXPECT_EQ(Shows(WS_HSCROLL), c.horizontal);
            EXPECT_EQ(Shows(WS_VSCROLL), c.vertical);
            SCROLLINFO h = Bar(control.GetHandle(), SB_HORZ);
            SCROLLINFO v = Bar(control.GetHandle(), SB_VERT);
            // nMax is the last position inside the range, not the count: a width of 300 gives 0 to
            // 299.
            EXPECT_EQ(h.nMax, c.width - 1);
            EXPECT_EQ(v.nMax, c.height - 1);
            const int pageX = 400 - (c.vertical ? bar : 0);
            const int pageY = 300 - (c.horizontal ? barHeight : 0);
            ScrollableControl::Controller* controller = control.GetController();
            // The controller keeps the full client size as its page even when the content is
            // smaller: 400 over a content 300 wide, for which the system reports 300.
            EXPECT_EQ(static_cast<int>(controller->horizontal.nPage), pageX);
            EXPECT_EQ(static_cast<int>(controller->vertical.nPage), pageY);
            // The platform keeps a page no larger than the range.
            EXPECT_EQ(static_cast<int>(h.nPage), std::min(pageX, c.width));
            EXPECT_EQ(static_cast<int>(v.nPage), std::min(pageY, c.height));
            RECT client;
            GetClientRect(control.GetHandle(), &client);
            EXPECT_EQ(client.right, pageX);
            EXPECT_EQ(client.bottom, pageY);
            ExpectPosition(0, 0);
        }
    }
}

TEST_F(ScrollableControlTest, NestedSizeIsIgnored)
{
    // Drops what earlier messages recorded, so that only the SetContent below is judged.
    control.visits.clear();
    SetContent(410, 290);
    // The bars appearing sent WM_SIZE while the layout ran; it changed nothing.
    int nested = 0;
    for (const SizeVisit& visit : control.visits) {
        if (visit.nested) {
            ++nested;
            EXPECT_FALSE(visit.changedRanges);
        }
    }
    // How many size messages the system sends while bars appear is its own affair, so the test
    // asks only for one or more.
    EXPECT_GE(nested, 1);
    EXPECT_FALSE(control.GetController()->inSize);
}

TEST_F(ScrollableControlTest, ScrollingToTheEndAndBack)
{
    SetContent(1000, 800);
    const int pageX = 400 - bar;
    const int pageY = 300 - barHeight;
    Send(WM_HSCROLL, SB_BOTTOM);
    Send(WM_VSCROLL, SB_BOTTOM);
    // The last position is the content size less the page. With bars of 17 the pages are 383 and
    // 283, so the end is at 617 and 517.
    ExpectPosition(1000 - pageX, 800 - pageY);
    Send(WM_HSCROLL, SB_LINEDOWN);  // already at the end
    Send(WM_VSCROLL, SB_PAGEDOWN);
    ExpectPosition(1000 - pageX, 800 - pageY);
    Send(WM_HSCROLL, SB_LINEUP);
    Send(WM_VSCROLL, SB_PAGEUP);
    // A line is one pixel and a page is the visible height: 617 becomes 616, and 517 becomes 234.
    ExpectPosition(1000 - pageX - 1, 800 - 2 * pageY);
    Send(WM_HSCROLL, SB_TOP);
    // SB_ENDSCROLL only tells that scrolling has stopped, so the vertical position stays.
    Send(WM_VSCROLL, SB_ENDSCROLL);
    ExpectPosition(0, 800 - 2 * pageY);
    // With bars of 17 only 234 is left, less than the page of 283, so this step stops at 0 instead
    // of going negative.
    Send(WM_VSCROLL, SB_PAGEUP);
    Send(WM_HSCROLL, SB_LINEUP);
    ExpectPosition(0, 0);
    Send(WM_KEYDOWN, VK_NEXT);
    ExpectPosition(0, pageY);
    Send(WM_KEYDOWN, VK_DOWN);  // other keys do nothing
    ExpectPosition(0, pageY);
    Send(WM_KEYDOWN, VK_PRIOR);
    ExpectPosition(0, 0);

    // Each axis is clamped on its own: -5 becomes 0, and 99999 becomes the last vertical position.
    control.SetScrollPosition(Point(-5, 99999));
    ExpectPosition(0, 800 - pageY);
    control.SetScrollPosition(Point(120, 30));
    ExpectPosition(120, 30);

    // The content shrinks to fit: the positions go back to 0 and the bars away.
    content.Resize(Size(300, 200));
    // The layout takes the content's present size rather than the 1000 x 800 given to SetContent,
    // so both bars can go.
    Send(WM_SIZE, 0);
    EXPECT_FALSE(Shows(WS_HSCROLL));
    EXPECT_FALSE(Shows(WS_VSCROLL));
    ExpectPosition(0, 0);
}

// The thumb dragged through the platform's own tracking loop, which reads posted mouse
// messages: the content follows the track position while the thumb moves.
TEST_F(ScrollableControlTest, ThumbTracking)
{
    SetContent(1000, 3000);
    HWND window = control.GetHandle();
    SCROLLBARINFO info = {sizeof(info)};
    ASSERT_TRUE(GetScrollBarInfo(window, OBJID_VSCROLL, &info));
    // The bar's rectangle is in screen coordinates, while the thumb's top and bottom count from
    // the start of the bar, so the bar's top is added to their middle.
    POINT thumb = {(info.rcScrollBar.left + info.rcScrollBar.right) / 2,
                   info.rcScrollBar.top + (info.xyThumbTop + info.xyThumbBottom) / 2};
    POINT client = thumb;
    ScreenToClient(window, &client);
    // The move and the release are posted first, because the press below enters a tracking loop
    // that returns only once it has read the button's release.
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x, client.y + 40));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y + 40));
    // A non-client message carries screen coordinates, unlike the two posted client messages,
    // hence the two points.
    Send(WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(thumb.x, thumb.y));
    PumpMessages();
    int position = Bar(window, SB_VERT).nPos;
    // How far 40 pixels of thumb travel scroll depends on the bar's size, so only the direction is
    // fixed and all views must agree on the result.
    EXPECT_GT(position, 0);
    ExpectPosition(0, position);
}

TEST_F(ScrollableControlTest, WheelScrollsOnePagePerMessage)
{
    SetContent(1000, 2000);
    const int pageY = 300 - barHeight;
    // A negative delta turns the wheel towards the user and scrolls down. One message is one page
    // however many notches it holds, and less than one notch moves nothing.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA));
    ExpectPosition(0, pageY);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -3 * WHEEL_DELTA));  // a fast turn
    ExpectPosition(0, 2 * pageY);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA / 2));  // less than a notch
    ExpectPosition(0, 2 * pageY);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA));
    ExpectPosition(0, pageY);

    // Without a vertical bar the wheel scrolls sideways.
    SetContent(1000, 200);
    ASSERT_FALSE(Shows(WS_VSCROLL));
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA));
    // With no vertical bar the page is the full 400, and 1000 leaves room for a whole page.
    ExpectPosition(400, 0);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
    ExpectPosition(0, 0);

    SetContent(300, 200);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA));
    ExpectPosition(0, 0);
}

TEST_F(ScrollableControlTest, PanningWithTheLeftButton)
{
    // No bar shown: a press takes no capture and a move changes nothing.
    SetContent(300, 200);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    EXPECT_NE(GetCapture(), control.GetHandle());
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 50));
    ExpectPosition(0, 0);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(60, 50));

    SetContent(1000, 800);
    control.SetScrollPosition(Point(100, 40));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    EXPECT_EQ(GetCapture(), control.GetHandle());
    // The content follows the pointer: 10 pixels right moves it 10 pixels right.
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 50));
    // The position falls by the pointer's movement: 100 - (60 - 50) = 90.
    ExpectPosition(90, 40);
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 70));
    // The pointer is back at its first x and 20 below its first y, so the position is 100 and 40 -
    // 20 = 20.
    ExpectPosition(100, 20);
    // Until it reaches the start.
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 200));
    // From the press at (50, 50) this is 250 right and 150 down, more than the 100 and 40
    // available, so both axes stop at 0.
    ExpectPosition(0, 0);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(300, 200));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(control.GetController()->dragAnchor, Point(0, 0));
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
    ExpectPosition(0, 0);
}

}  // namespace

namespace {

// Records what a virtual content's owner hears.
struct ScrollListener : ScrollableControl::VirtualContent {
    void OnScrolled(const Point& position, const Size& visible) override
    {
        heard.push_back(position);
        lastVisible = visible;
    }
    std::vector<Point> heard;
    Size lastVisible;
};

TEST_F(ScrollableControlTest, VirtualContentStaysAtTheOriginAndItsOwnerHearsEveryMove)
{
    SetContent(10, 10);
    ScrollListener owner;
    ScrollableControl::Controller* c = control.GetController();
    // Larger than a window can be: the bars count it all.
    c->SetVirtualContent(&owner, Size(100000, 50000));
    EXPECT_TRUE(Shows(WS_HSCROLL));
    EXPECT_TRUE(Shows(WS_VSCROLL));
    EXPECT_EQ(99999, Bar(control.GetHandle(), SB_HORZ).nMax);
    EXPECT_EQ(49999, Bar(control.GetHandle(), SB_VERT).nMax);
    RECT client;
    GetClientRect(control.GetHandle(), &client);
    EXPECT_EQ(Size(client.right, client.bottom), owner.lastVisible);

    const struct {
        Point wanted;
        Point expected;
    } moves[] = {
        {Point(70000, 123), Point(70000, 123)},
        {Point(1 << 30, 1 << 30), Point(100000 - client.right, 50000 - client.bottom)},
        {Point(-5, 40000), Point(0, 40000)},
    };
    for (const auto& move : moves) {
        control.SetScrollPosition(move.wanted);
        EXPECT_EQ(move.expected, control.GetScrollPosition());
        ASSERT_FALSE(owner.heard.empty());
        EXPECT_EQ(move.expected, owner.heard.back());
        // The content is not moved: its owner draws what lies at the position.
        const POINT origin = ContentOrigin();
        EXPECT_EQ(0, origin.x);
        EXPECT_EQ(0, origin.y);
        RECT shown;
        GetClientRect(content.GetHandle(), &shown);
        EXPECT_EQ(client.right, shown.right);
        EXPECT_EQ(client.bottom, shown.bottom);
    }
    // An extent smaller than the control: the content is that small, and nothing scrolls.
    c->SetVirtualContent(&owner, Size(120, 80));
    EXPECT_FALSE(Shows(WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(Size(120, 80), owner.lastVisible);
    EXPECT_EQ(Point(0, 0), owner.heard.back());

    // Without an owner the content window is scrolled by moving it again.
    const size_t heard = owner.heard.size();
    c->SetVirtualContent(nullptr, Size());
    SetContent(800, 600);
    control.SetScrollPosition(Point(50, 60));
    ExpectPosition(50, 60);
    EXPECT_EQ(heard, owner.heard.size());
}

}  // namespace
