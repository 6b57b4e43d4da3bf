#include "app/DecodeWorkerMain.h"
#include <windows.h>
#include "imaging/DecodeExchange.h"
#include "imaging/DecodeWorker.h"
#include "imaging/InProcessDecoder.h"

bool RunAsDecodeWorker(int count, const wchar_t* const* arguments, int& exitCode)
{
    if (count < 1 || lstrcmpW(arguments[0], DecodeWorkerArgument) != 0) {
        return false;
    }
    exitCode = DecodeWorker::Serve(count - 1, arguments + 1, InProcessDecoder::shared);
    return true;
}
