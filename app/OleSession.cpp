#include "app/OleSession.h"
#include <windows.h>
#include <ole2.h>

OleSession::OleSession() : started(false)
{
}

OleSession::~OleSession()
{
    if (started) {
        OleUninitialize();
    }
}

bool OleSession::Start()
{
    if (!started) {
        started = SUCCEEDED(OleInitialize(nullptr));
    }
    return started;
}
