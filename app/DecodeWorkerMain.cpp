#include "app/DecodeWorkerMain.h"
#include <windows.h>
#include "app/OleSession.h"
#include "imaging/DecodeExchange.h"
#include "imaging/DecodeWorker.h"
#include "imaging/InProcessDecoder.h"

bool RunAsDecodeWorker(int count, const wchar_t* const* arguments, int& exitCode)
{
    if (count < 1 || lstrcmpW(arguments[0], DecodeWorkerArgument) != 0) {
        return false;
    }
    OleSession ole;
    exitCode = ole.Start() ? DecodeWorker::Serve(count - 1, arguments + 1, InProcessDecoder::shared) : -1;
    return true;
}
