#include <gtest/gtest.h>
#include <cstdint>
#include <cwchar>
#include "ArgumentList.h"
#include "app/RemoteCommand.h"

TEST(RemoteCommand, OnlyAFirstArgumentOfIMakesARequest)
{
    EXPECT_TRUE(RemoteCommand::IsRequest(Args({L"/i", L"region"})));
    EXPECT_TRUE(RemoteCommand::IsRequest(Args({L"-i"})));
    EXPECT_FALSE(RemoteCommand::IsRequest(Args({})));
    EXPECT_FALSE(RemoteCommand::IsRequest(Args({L"/I", L"region"})));
    EXPECT_FALSE(RemoteCommand::IsRequest(Args({L"/t", L"/i", L"region"})));
    EXPECT_FALSE(RemoteCommand::IsRequest(Args({L"/info"})));
}

TEST(RemoteCommand, EveryKindParsesToItsOwnNumber)
{
    struct Case {
        const wchar_t* name;
        RemoteCommand::Kind kind;
    };
    const Case cases[] = {
        {L"region", RemoteCommand::Region}, {L"window", RemoteCommand::Window},
        {L"element", RemoteCommand::Element}, {L"top", RemoteCommand::Top},
        {L"screen", RemoteCommand::Screen}, {L"top-print", RemoteCommand::TopPrint},
        {L"screen-print", RemoteCommand::ScreenPrint},
    };
    for (const Case& c : cases) {
        wstring message(L"stale");
        EXPECT_EQ(RemoteCommand::Parse(Args({L"/i", c.name}), message), c.kind) << c.name;
        EXPECT_TRUE(message.isEmpty()) << c.name;
    }
}

// Each refusal names what was wrong, so the one console line tells the user what to fix.
TEST(RemoteCommand, BadRequestsAreRefusedWithALineNamingTheFault)
{
    struct Case {
        std::initializer_list<const wchar_t*> arguments;
        const wchar_t* named;
    };
    const Case cases[] = {
        {{L"/i"}, L"region"},
        {{L"/i", L"Region"}, L"Region"},
        {{L"/i", L"print"}, L"print"},
        {{L"/i", L""}, L"screen-print"},
        {{L"/i", L"screen", L"now"}, L"now"},
        {{L"/i", L"screen", L"/t"}, L"/t"},
    };
    for (const Case& c : cases) {
        wstring message;
        EXPECT_EQ(RemoteCommand::Parse(Args(c.arguments), message), RemoteCommand::None) << c.named;
        EXPECT_NE(wcsstr(message.c_str(), c.named), nullptr) << message.c_str();
    }
}

namespace {

// The receiving side as the main window has it: the last kind it took, or None.
RemoteCommand::Kind received = RemoteCommand::None;
int requests = 0;

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        ++requests;
        received = RemoteCommand::Receive(lParam);
        return received != RemoteCommand::None;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class RemoteReceiver : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ReceiverProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"RemoteCommandTestMain";
        RegisterClassW(&windowClass);
        // Same title, another class: not the main window.
        decoy = CreateWindowExW(0, L"STATIC", L"RemoteCommandTest", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
        window = CreateWindowExW(0, L"RemoteCommandTestMain", L"RemoteCommandTest", WS_OVERLAPPED, 0, 0, 10, 10,
                                 nullptr, nullptr, nullptr, nullptr);
        received = RemoteCommand::None;
        requests = 0;
    }
    void TearDown() override
    {
        DestroyWindow(window);
        DestroyWindow(decoy);
    }

    // A WM_COPYDATA of this data, as another program could send it; what the receiver took.
    RemoteCommand::Kind Deliver(ULONG_PTR tag, const void* data, DWORD size)
    {
        COPYDATASTRUCT copy = {tag, size, const_cast<void*>(data)};
        received = RemoteCommand::Screen;  // must be overwritten
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
        return received;
    }

    HWND window = nullptr;
    HWND decoy = nullptr;
};

}  // namespace

TEST_F(RemoteReceiver, TheMainWindowIsFoundByClassAndTitle)
{
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(RemoteCommand::FindMainWindow(L"RemoteCommandTestMain", L"RemoteCommandTest"), window);
    EXPECT_EQ(RemoteCommand::FindMainWindow(L"RemoteCommandTestMain", L"Other"), nullptr);
    DestroyWindow(window);
    window = nullptr;
    EXPECT_EQ(RemoteCommand::FindMainWindow(L"RemoteCommandTestMain", L"RemoteCommandTest"), nullptr);
}

TEST_F(RemoteReceiver, EverySentKindArrivesAndIsAcknowledged)
{
    for (int kind = 0; kind < RemoteCommand::KindCount; ++kind) {
        EXPECT_TRUE(RemoteCommand::Send(window, static_cast<RemoteCommand::Kind>(kind))) << kind;
        EXPECT_EQ(received, kind);
    }
    EXPECT_FALSE(RemoteCommand::Send(window, RemoteCommand::None));
    EXPECT_FALSE(RemoteCommand::Send(window, RemoteCommand::KindCount));
    EXPECT_EQ(requests, RemoteCommand::KindCount);
    HWND gone = window;
    DestroyWindow(window);
    window = nullptr;
    EXPECT_FALSE(RemoteCommand::Send(gone, RemoteCommand::Region));
}

TEST_F(RemoteReceiver, DataOtherThanTagAndKindNumberIsIgnored)
{
    const uint32_t screen = RemoteCommand::Screen;
    const uint32_t outOfRange[] = {static_cast<uint32_t>(RemoteCommand::KindCount), 0xFFFFFFFFu};
    const uint64_t wide = RemoteCommand::Screen;
    const char text[] = "screen";
    EXPECT_EQ(Deliver(RemoteCommand::Tag, &screen, sizeof screen), RemoteCommand::Screen);
    EXPECT_EQ(Deliver(RemoteCommand::Tag + 1, &screen, sizeof screen), RemoteCommand::None);
    EXPECT_EQ(Deliver(0, &screen, sizeof screen), RemoteCommand::None);
    for (uint32_t number : outOfRange) {
        EXPECT_EQ(Deliver(RemoteCommand::Tag, &number, sizeof number), RemoteCommand::None) << number;
    }
    EXPECT_EQ(Deliver(RemoteCommand::Tag, &wide, sizeof wide), RemoteCommand::None);
    EXPECT_EQ(Deliver(RemoteCommand::Tag, text, sizeof text), RemoteCommand::None);
    EXPECT_EQ(Deliver(RemoteCommand::Tag, &screen, 2), RemoteCommand::None);
    EXPECT_EQ(Deliver(RemoteCommand::Tag, nullptr, 0), RemoteCommand::None);
    EXPECT_EQ(RemoteCommand::Receive(0), RemoteCommand::None);
}
