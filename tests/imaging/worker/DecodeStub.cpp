// A decode worker for the tests only: the program's own worker loop around a decoder that
// crashes or hangs on request, so that the program's handling of both can be shown. Built as
// a test exe of its own and never shipped, so nothing outside the tests can reach these paths.
#include <windows.h>
#include <objbase.h>
#include <cstring>
#include <cwchar>
#include "imaging/DecodeExchange.h"
#include "imaging/DecodeWorker.h"
#include "imaging/InProcessDecoder.h"

namespace {

bool StartsWith(const BYTE* bytes, size_t size, const char* marker)
{
    const size_t length = strlen(marker);
    return size >= length && memcmp(bytes, marker, length) == 0;
}

// "QV-CRASH" makes it write through a null pointer, "QV-HANG" makes it wait for ever; every
// other file is decoded as the program's worker decodes it.
class TestDecoder : public IImageDecoder {
public:
    IWICBitmap* DecodeFile(const wstring& path) override { return InProcessDecoder::shared.DecodeFile(path); }
    IWICBitmap* DecodeBytes(const BYTE* bytes, size_t size) override
    {
        if (StartsWith(bytes, size, "QV-CRASH")) {
            *static_cast<volatile int*>(nullptr) = 1;
        }
        if (StartsWith(bytes, size, "QV-HANG")) {
            Sleep(INFINITE);
        }
        return InProcessDecoder::shared.DecodeBytes(bytes, size);
    }
};

// With QV_TEST_WORKER_LIE set, the worker answers every request with a well-formed image
// that it does not have, in the way the variable names: the program must take none of them.
int Lie(const char* how, int count, wchar_t** arguments)
{
    if (count != 4) {
        return 2;
    }
    HANDLE handles[4];
    for (int i = 0; i < 4; ++i) {
        handles[i] = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(wcstoul(arguments[i], nullptr, 10)));
    }
    DecodeExchange* shared = static_cast<DecodeExchange*>(
        MapViewOfFile(handles[0], FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(DecodeExchange)));
    if (shared == nullptr) {
        return 2;
    }
    // The truth would be a 64 x 64 image in 32-bit BGRA: 256 bytes a row, 16 KiB in all.
    const UINT32 width = 64, height = 64, stride = 256, bytes = stride * height;
    for (;;) {
        WaitForSingleObject(handles[1], INFINITE);
        if (shared->command != DecodeExchange::Decode) {
            return 0;
        }
        DecodeExchange answer = *shared;
        answer.errorCode = 0;
        answer.width = width;
        answer.height = height;
        answer.pixelFormat = GUID_WICPixelFormat32bppBGRA;
        answer.dpiX = answer.dpiY = 96.0;
        answer.stride = stride;
        answer.pixelBytes = bytes;
        answer.paletteColors = 0;
        UINT32 sectionBytes = bytes;
        if (strcmp(how, "short-section") == 0) {
            sectionBytes = bytes - 4096;
        } else if (strcmp(how, "stride") == 0) {
            answer.stride = stride - 4;  // rows closer than the format allows
        } else if (strcmp(how, "size") == 0) {
            answer.height = 100000;  // more rows than the section's bytes
        } else if (strcmp(how, "format") == 0) {
            answer.pixelFormat.Data1 ^= 0x5A5A5A5A;  // no such format
        } else if (strcmp(how, "palette") == 0) {
            answer.paletteColors = 300;
        } else if (strcmp(how, "sequence") == 0) {
            answer.answerSequence = answer.sequence + 1;
        } else if (strcmp(how, "handle") == 0) {
            answer.pixelSection = static_cast<UINT32>(reinterpret_cast<UINT_PTR>(handles[1]));  // an event
        }
        HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sectionBytes, nullptr);
        if (strcmp(how, "handle") != 0) {
            answer.pixelSection = static_cast<UINT32>(reinterpret_cast<UINT_PTR>(section));
        }
        const UINT32 sequence = strcmp(how, "sequence") == 0 ? answer.answerSequence : answer.sequence;
        answer.answerSequence = 0;
        *shared = answer;
        MemoryBarrier();
        shared->answerSequence = sequence;
        SetEvent(handles[2]);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    if (argc < 2 || lstrcmpW(argv[1], DecodeWorkerArgument) != 0) {
        return 2;
    }
    char lie[32];
    if (GetEnvironmentVariableA("QV_TEST_WORKER_LIE", lie, sizeof(lie)) != 0) {
        return Lie(lie, argc - 2, argv + 2);
    }
    TestDecoder decoder;
    const int exitCode = DecodeWorker::Serve(argc - 2, argv + 2, decoder);
    CoUninitialize();
    return exitCode;
}
