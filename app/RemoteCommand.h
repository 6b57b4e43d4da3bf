#pragma once
#include <windows.h>
#include "foundation/wstring.h"
#include "foundation/wstringArray.h"

// "/i KIND": a capture command handed to the running interactive program, which performs it as
// its toolbar button or hot key does. The sender writes a fixed tag and the kind's number to the
// program's pipe (RemoteListener); where no pipe answers, it finds the main window by class and
// title and sends it WM_COPYDATA holding the same. The receiver takes nothing else, so a stray
// or forged request from another program starts no capture.
class RemoteCommand {
public:
    enum Kind { None = -1, Region = 0, Window, Element, Top, Screen, TopPrint, ScreenPrint, KindCount };
    // COPYDATASTRUCT::dwData of a request, and the first four bytes of one through the pipe.
    static const ULONG_PTR Tag = 0x51565249;
    // A request through the pipe: the tag and the kind's number, 32 bits each, low byte first.
    static const DWORD RequestSize = 8;

    // True when the arguments ask for a remote capture: the first is "/i" or "-i".
    static bool IsRequest(const wstringArray& arguments);
    // The kind of a request; None with message set (one line for the console) when KIND is
    // missing or unknown or more arguments follow.
    static Kind Parse(const wstringArray& arguments, wstring& message);
    // "region" ... "screen-print" as typed (case-sensitive, like the other options); None else.
    static Kind KindFromName(const wstring& name);

    // The interactive program's main window: a visible-or-hidden top-level window of
    // className titled title; null when none is up.
    static HWND FindMainWindow(const wstring& className, const wstring& title);
    // Hands kind to window; false when it did not take it (gone or not answering in time).
    static bool Send(HWND window, Kind kind);
    // The kind carried by a WM_COPYDATA's lParam, or None when it is not a well-formed request.
    static Kind Receive(LPARAM copyData);

    // The pipe the interactive program of that name takes requests on, one per log-on session.
    static wstring PipeName(const wstring& applicationName);
    // A request's bytes, and the kind that count bytes carry (None unless they are exactly a
    // well-formed request).
    static void ToRequestBytes(Kind kind, BYTE (&bytes)[RequestSize]);
    static Kind FromRequestBytes(const BYTE* bytes, DWORD count);
    enum PipeAnswer { Taken, NotTaken, NoPipe };
    // Hands kind to the program serving pipeName: Taken when it answered that it took it,
    // NotTaken when it answered otherwise or not at all, NoPipe when no program serves it.
    // Uses the base library only.
    static PipeAnswer SendThroughPipe(const wstring& pipeName, Kind kind);
};
