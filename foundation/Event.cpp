/*
 * Manages the lifetime of one event handle; null means none is held, so closing twice is harmless.
 */
#include "foundation/Event.h"
#include "foundation/Check.h"

Event::~Event()
{
    close();
}

void Event::create()
{
    close();
    handle = CheckWin32(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

void Event::close()
{
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}
