/*
 * Tests the thread base class and the wrappers for events, critical sections and mutexes with real
 * threads and handles. The helper threads report through an event and counters, so a test first
 * waits for the signal and then reads what run stored. Where an object closes its handle, the test
 * takes a duplicate or reopens the name beforehand or afterwards to see what became of the kernel
 * object. Waits on running threads have time limits, so a hang shows up as a failure.
 */
#include <gtest/gtest.h>
#include "foundation/CriticalSection.h"
#include "foundation/Event.h"
#include "foundation/Mutex.h"
#include "foundation/SafeThread.h"
#include "ThrowCode.h"

namespace {

// Loops until asked to stop; counts how many runs are active at once.
class LoopThread : public SafeThread {
public:
    LoopThread() { started.create(); }
    // Stopped here and not left to the base class, because run uses members of this class that are
    // gone once this destructor has finished.
    ~LoopThread() override { stop(); }

    DWORD run(UINT_PTR param) override
    {
        // The returned value includes this run, so a second run overlapping the first would see 2
        // and leave maxActive at 2.
        LONG now = InterlockedIncrement(&active);
        if (now > maxActive) {
            maxActive = now;
        }
        lastParam = param;
        // Signalled after lastParam is stored, so a test that has waited for started can read the
        // parameter.
        started.set();
        while (isRunning()) {
            Sleep(1);
        }
        InterlockedIncrement(&ended);
        InterlockedDecrement(&active);
        // One more than the parameter, so the exit code is known to come from run: start(7) ends
        // with 8.
        return static_cast<DWORD>(param) + 1;
    }

    Event started;
    volatile LONG active = 0;
    volatile LONG maxActive = 0;
    volatile LONG ended = 0;
    UINT_PTR lastParam = 0;
};

// Returns at once with its parameter as the exit code.
class QuickThread : public SafeThread {
public:
    ~QuickThread() override { stop(); }
    DWORD run(UINT_PTR param) override { return static_cast<DWORD>(param); }
};

}  // namespace

TEST(SafeThread, RunsUntilStoppedAndIsJoined)
{
    auto* thread = new LoopThread;
    ASSERT_TRUE(thread->start(7));
    ASSERT_EQ(thread->started.wait(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(thread->isRunning());
    EXPECT_NE(thread->threadHandle(), nullptr);
    EXPECT_NE(thread->id(), 0u);
    EXPECT_EQ(thread->lastParam, 7u);
    HANDLE watch = nullptr;
    // The delete below gives up the object's own handle. The duplicate keeps the thread object
    // reachable, with the rights to wait for it and to read its exit code.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->threadHandle(), GetCurrentProcess(), &watch,
                                SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0));
    delete thread;  // stops, waits, closes
    // The thread had ended, with run's result, by the time the destructor returned.
    EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeThread(watch, &exitCode));
    EXPECT_EQ(exitCode, 8u);
    CloseHandle(watch);
}

TEST(SafeThread, StartTwiceStopsTheFirstBeforeTheSecond)
{
    LoopThread thread;
    ASSERT_TRUE(thread.start(1));
    ASSERT_EQ(thread.started.wait(5000), WAIT_OBJECT_0);
    HANDLE first = thread.threadHandle();
    HANDLE watch = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), first, GetCurrentProcess(), &watch, SYNCHRONIZE, FALSE, 0));
    // The event is still signalled from the first run. Without the reset, the wait after the
    // second start could pass before lastParam had become 2.
    thread.started.reset();

    ASSERT_TRUE(thread.start(2));
    // The first thread ended before start returned.
    EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
    CloseHandle(watch);
    EXPECT_EQ(thread.ended, 1);
    ASSERT_EQ(thread.started.wait(5000), WAIT_OBJECT_0);
    EXPECT_EQ(thread.lastParam, 2u);
    EXPECT_EQ(thread.maxActive, 1);
    EXPECT_TRUE(thread.isRunning());
}

TEST(SafeThread, DestroyAfterRunReturnedClosesWithoutWaiting)
{
    auto* thread = new QuickThread;
    ASSERT_TRUE(thread->start(42));
    ASSERT_EQ(WaitForSingleObject(thread->threadHandle(), 5000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(thread->threadHandle(), &exitCode));
    EXPECT_EQ(exitCode, 42u);
    // Ended by itself: the flag still says wanted until a stop.
    EXPECT_TRUE(thread->isRunning());
    delete thread;
}

TEST(SafeThread, DestroyWithoutStartDoesNothing)
{
    // The destructor calls stop here as well, so stop has to cope with a thread that was never
    // started.
    QuickThread thread;
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.threadHandle(), nullptr);
}

TEST(Event, ManualResetStartingUnsignalled)
{
    Event event;
    EXPECT_EQ(event.get(), nullptr);
    event.create();
    ASSERT_NE(event.get(), nullptr);
    EXPECT_EQ(event.wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
    event.set();
    EXPECT_EQ(event.wait(0), WAIT_OBJECT_0);
    // The second wait also succeeds, because a manual-reset event stays signalled until reset is
    // called.
    EXPECT_EQ(event.wait(0), WAIT_OBJECT_0);
    event.reset();
    EXPECT_EQ(event.wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
    event.set();
    // A new event replaces the old one, not signalled.
    event.create();
    EXPECT_EQ(event.wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
}

namespace {

class Incrementer : public SafeThread {
public:
    Incrementer(CriticalSection& lock, int& counter) : lock(lock), counter(counter) {}
    ~Incrementer() override { stop(); }
    DWORD run(UINT_PTR times) override
    {
        for (UINT_PTR i = 0; i < times; ++i) {
            // Taken anew on each pass and held over both the read and the write, so the two
            // threads can alternate between passes but not inside one.
            CriticalSection::Lock hold(lock);
            int value = counter;
            // On passes 0, 64, 128 and so on, the time slice is offered up between read and write.
            // If the lock did not hold, the other thread could then read the same value and an
            // increment would be lost.
            if ((i & 63) == 0) {
                Sleep(0);
            }
            counter = value + 1;
        }
        return 0;
    }

private:
    // Both are references, so the lock and the counter must outlive the thread.
    CriticalSection& lock;
    int& counter;
};

}  // namespace

TEST(CriticalSection, GuardsDataSharedByTwoThreads)
{
    CriticalSection lock;
    int counter = 0;
    {
        // The inner block ends both threads before the total is read, while the lock and the
        // counter they refer to live on outside it.
        Incrementer a(lock, counter);
        Incrementer b(lock, counter);
        ASSERT_TRUE(a.start(20000));
        ASSERT_TRUE(b.start(20000));
        ASSERT_EQ(WaitForSingleObject(a.threadHandle(), 10000), WAIT_OBJECT_0);
        ASSERT_EQ(WaitForSingleObject(b.threadHandle(), 10000), WAIT_OBJECT_0);
    }
    EXPECT_EQ(counter, 40000);
}

TEST(Mutex, ClosesTheHandleItOwns)
{
    const wchar_t* name = L"QvFoundationTestMutex";
    {
        Mutex mutex(CreateMutexW(nullptr, FALSE, name));
        ASSERT_NE(mutex.get(), nullptr);
        // Creating a mutex under a name in use opens the existing one and sets
        // ERROR_ALREADY_EXISTS. This extra handle is closed at once, so that the Mutex object
        // holds the last one.
        HANDLE again = CreateMutexW(nullptr, FALSE, name);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        CloseHandle(again);
    }
    // A named mutex vanishes with its last handle, so creating it afresh shows that the destructor
    // closed the one it owned.
    HANDLE fresh = CreateMutexW(nullptr, FALSE, name);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(fresh);
    Mutex none;
    EXPECT_EQ(none.get(), nullptr);
}
