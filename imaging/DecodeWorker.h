#pragma once
#include "imaging/ImageDecoder.h"

// The decode worker's side of the exchange (DecodeExchange.h): serves decode requests with
// decoder until the program asks it to quit or ends. A decoder that crashes ends the worker
// at once, without a crash report or dialog; the program sees the process end.
class DecodeWorker {
public:
    // arguments: those after DecodeWorkerArgument. Returns the exit code: 0 after a quit, 2
    // when the arguments do not name the section and events that the program made.
    static int Serve(int count, const wchar_t* const* arguments, IImageDecoder& decoder);
};
