#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>
#include "ArgumentList.h"
#include "app/RemoteCommand.h"
#include "app/RemoteListener.h"
#include "foundation/Exception.h"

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

namespace {

// A listener on a pipe of the test's own, with what its deliver saw.
class RemotePipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = RemoteCommand::PipeName(L"RemoteCommandTest");
        listener.Start(name, [this](RemoteCommand::Kind kind) {
            delivered.push_back(kind);
            return take;
        });
    }

    // Raw bytes written through the pipe as one sender; the answer byte, or -1 for none.
    int SendBytes(const void* bytes, DWORD count)
    {
        HANDLE pipe = INVALID_HANDLE_VALUE;
        // Busy while it frees the pipe from the sender before.
        for (int attempt = 0; attempt < 40 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
            pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
                WaitNamedPipeW(name.c_str(), 250);
            }
        }
        if (pipe == INVALID_HANDLE_VALUE) {
            return -2;
        }
        DWORD done = 0;
        BYTE answer = 0;
        int result = -1;
        if ((count == 0 || WriteFile(pipe, bytes, count, &done, nullptr)) && ReadFile(pipe, &answer, 1, &done, nullptr) &&
            done == 1) {
            result = answer;
        }
        CloseHandle(pipe);
        return result;
    }

    wstring name;
    RemoteListener listener;
    std::vector<RemoteCommand::Kind> delivered;
    bool take = true;
};

}  // namespace

TEST_F(RemotePipe, EveryKindSentThroughThePipeIsDeliveredAndAnswered)
{
    for (int kind = 0; kind < RemoteCommand::KindCount; ++kind) {
        EXPECT_EQ(RemoteCommand::SendThroughPipe(name, static_cast<RemoteCommand::Kind>(kind)), RemoteCommand::Taken) << kind;
    }
    ASSERT_EQ(delivered.size(), size_t(RemoteCommand::KindCount));
    for (int kind = 0; kind < RemoteCommand::KindCount; ++kind) {
        EXPECT_EQ(delivered[size_t(kind)], kind);
    }
    // A program that does not take it (its post failed) says so.
    take = false;
    EXPECT_EQ(RemoteCommand::SendThroughPipe(name, RemoteCommand::Region), RemoteCommand::NotTaken);
    EXPECT_EQ(RemoteCommand::SendThroughPipe(name, RemoteCommand::None), RemoteCommand::NotTaken);
    // Once it stops, nobody serves the name: the sender goes on to the window.
    listener.Stop();
    EXPECT_EQ(RemoteCommand::SendThroughPipe(name, RemoteCommand::Region), RemoteCommand::NoPipe);
    EXPECT_EQ(delivered.size(), size_t(RemoteCommand::KindCount + 1));
}

TEST_F(RemotePipe, BytesOtherThanTagAndKindNumberStartNothing)
{
    BYTE good[RemoteCommand::RequestSize];
    RemoteCommand::ToRequestBytes(RemoteCommand::Screen, good);
    BYTE wrongTag[RemoteCommand::RequestSize];
    std::memcpy(wrongTag, good, sizeof good);
    wrongTag[0] ^= 1;
    BYTE outOfRange[RemoteCommand::RequestSize];
    RemoteCommand::ToRequestBytes(RemoteCommand::KindCount, outOfRange);
    const char text[] = "screen!!";
    EXPECT_EQ(SendBytes(wrongTag, sizeof wrongTag), 0);
    EXPECT_EQ(SendBytes(outOfRange, sizeof outOfRange), 0);
    EXPECT_EQ(SendBytes(text, 8), 0);
    EXPECT_EQ(SendBytes(good, 4), 0) << "half a request, then silence";
    EXPECT_TRUE(delivered.empty());
    // A second program cannot take the name while this one serves it.
    RemoteListener squatter;
    EXPECT_THROW(squatter.Start(name, [](RemoteCommand::Kind) { return true; }), Exception);
    // And after all that the pipe still serves a good request.
    EXPECT_EQ(SendBytes(good, sizeof good), 1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], RemoteCommand::Screen);
    EXPECT_EQ(RemoteCommand::FromRequestBytes(good, 7), RemoteCommand::None);
    EXPECT_EQ(RemoteCommand::FromRequestBytes(nullptr, 8), RemoteCommand::None);
}
