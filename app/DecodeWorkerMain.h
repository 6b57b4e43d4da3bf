#pragma once

// The start of the program as a decode worker (DecodeExchange.h): true, with the exit code in
// exitCode, when the first argument is DecodeWorkerArgument. Nothing else of the program's
// start runs then: no quick capture, no instance mutex, no window.
bool RunAsDecodeWorker(int count, const wchar_t* const* arguments, int& exitCode);
