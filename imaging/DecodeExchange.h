#pragma once
#include <windows.h>
#include <wincodec.h>

// What the program and its decode worker share: a small section with one request and one
// answer, and two auto-reset events, the request's and the answer's. The program fills in a
// request and sets the request event; the worker decodes, fills in the answer and sets the
// answer event. Handle values are those of the worker's own handle table. The program reads
// every answer field once, into a copy of its own, and checks it before it uses it: the
// worker has just run a decoder over hostile data.
struct DecodeExchange {
    enum Command : UINT32 { Decode = 1, Quit = 2 };

    // The request.
    UINT32 command;
    UINT32 sequence;      // the answer carries the same number
    UINT32 inputSection;  // the file's bytes, read-only
    UINT32 inputBytes;

    // The answer.
    UINT32 answerSequence;
    UINT32 errorCode;  // 0 when the image follows; else the decode's Exception code
    UINT32 width;
    UINT32 height;
    GUID pixelFormat;
    double dpiX;
    double dpiY;
    UINT32 stride;         // bytes per row, by the program's own rule for the format
    UINT32 pixelBytes;     // stride × height
    UINT32 pixelSection;   // holds pixelBytes bytes at least
    UINT32 paletteColors;  // only for an indexed format: 1 to 256
    WICColor palette[256];
};

// The worker is started as the program itself with this first argument, then the section,
// the request event, the answer event and the program's process, each a handle value in
// decimal. It skips everything else of the start: no quick capture, no instance mutex, no
// window.
const wchar_t* const DecodeWorkerArgument = L"--decode-worker";
