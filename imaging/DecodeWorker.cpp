#include "imaging/DecodeWorker.h"

#include <wrl/client.h>
#include <cwchar>
#include <new>

#include "foundation/Check.h"
#include "foundation/KernelHandle.h"
#include "imaging/ComAttach.h"
#include "imaging/DecodeExchange.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {

const int BadArguments = 2;
const UINT CrashExitCode = 3;

// A crash in the decoder ends the worker here, before the system could show a report or
// start a debugger: the program only needs to see the process end.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), CrashExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A worker outlives no program: when the program's process ends, so does the worker, even in
// the middle of a decode that never returns.
DWORD WINAPI EndWithProgram(void* program)
{
    WaitForSingleObject(static_cast<HANDLE>(program), INFINITE);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

bool ParseHandle(const wchar_t* text, HANDLE& handle)
{
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text, &end, 10);
    if (end == text || *end != L'\0' || value == 0) {
        return false;
    }
    handle = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value));
    return true;
}

// Decodes the request's bytes and fills in the answer, the pixels in a new section that the
// worker keeps open (in pixels) until the next request.
void Decode(IImageDecoder& decoder, HANDLE inputSection, UINT32 inputBytes, DecodeExchange& answer,
            KernelHandle& pixels)
{
    KernelHandle input(inputSection);
    // The frame reads the bytes where they are, so they stay mapped until its pixels are out.
    MappedView inputView;
    if (inputBytes != 0) {
        inputView.map(input.get(), FILE_MAP_READ, inputBytes);
    }
    ComPtr<IWICBitmapSource> bitmap;
    AttachNew(bitmap, decoder.DecodeBytesToRead(inputView.get(), inputBytes));
    CheckArg(bitmap != nullptr);

    UINT width = 0, height = 0;
    CheckHr(bitmap->GetSize(&width, &height));
    WICPixelFormatGUID format;
    CheckHr(bitmap->GetPixelFormat(&format));
    double dpiX = 0, dpiY = 0;
    CheckHr(bitmap->GetResolution(&dpiX, &dpiY));
    const UINT stride = WIC::GetStride(width, WIC::GetFormatBitsPerPixel(format));
    const UINT bytes = WIC::GetBufferSize(stride, height);
    pixels.attach(CheckWin32(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, nullptr)));
    {
        MappedView view;
        view.map(pixels.get(), FILE_MAP_WRITE, bytes);
        CheckHr(bitmap->CopyPixels(nullptr, stride, bytes, view.get()));
    }
    UINT colours = 0;
    if (WIC::IsIndexedFormat(format)) {
        ComPtr<IWICPalette> palette;
        AttachNew(palette, WIC::CreatePalette());
        CheckHr(bitmap->CopyPalette(palette.Get()));
        CheckHr(palette->GetColors(256, answer.palette, &colours));
    }
    answer.width = width;
    answer.height = height;
    answer.pixelFormat = format;
    answer.dpiX = dpiX;
    answer.dpiY = dpiY;
    answer.stride = stride;
    answer.pixelBytes = bytes;
    answer.pixelSection = static_cast<UINT32>(reinterpret_cast<UINT_PTR>(pixels.get()));
    answer.paletteColors = colours;
}

}  // namespace

int DecodeWorker::Serve(int count, const wchar_t* const* arguments, IImageDecoder& decoder)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnCrash);
    HANDLE handles[4] = {};
    if (count != 4) {
        return BadArguments;
    }
    for (int i = 0; i < 4; ++i) {
        if (!ParseHandle(arguments[i], handles[i])) {
            return BadArguments;
        }
    }
    KernelHandle section(handles[0]);
    KernelHandle request(handles[1]);
    KernelHandle answer(handles[2]);
    KernelHandle program(handles[3]);
    MappedView view;
    try {
        view.map(section.get(), FILE_MAP_READ | FILE_MAP_WRITE, sizeof(DecodeExchange));
    } catch (const Exception&) {
        return BadArguments;
    }
    HANDLE watcher = CreateThread(nullptr, 0, EndWithProgram, program.get(), 0, nullptr);
    if (watcher == nullptr) {
        return BadArguments;
    }
    CloseHandle(watcher);

    DecodeExchange* shared = reinterpret_cast<DecodeExchange*>(view.get());
    KernelHandle pixels;
    for (;;) {
        if (WaitForSingleObject(request.get(), INFINITE) != WAIT_OBJECT_0) {
            return BadArguments;
        }
        pixels.close();  // the program has taken the last image
        MemoryBarrier();
        DecodeExchange exchange;
        CopyMemory(&exchange, shared, sizeof(exchange));
        if (exchange.command != DecodeExchange::Decode) {
            return 0;
        }
        exchange.errorCode = 0;
        exchange.pixelSection = 0;
        exchange.paletteColors = 0;
        try {
            Decode(decoder, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(exchange.inputSection)),
                   exchange.inputBytes, exchange, pixels);
        } catch (const Exception& error) {
            exchange.errorCode = error.code != 0 ? error.code : static_cast<DWORD>(E_FAIL);
        } catch (const std::bad_alloc&) {
            exchange.errorCode = ERROR_NOT_ENOUGH_MEMORY;
        } catch (...) {
            exchange.errorCode = static_cast<DWORD>(E_FAIL);
        }
        if (exchange.errorCode != 0) {
            pixels.close();
        }
        // The answer first, its number last: the program takes an answer by its number.
        exchange.answerSequence = 0;
        CopyMemory(shared, &exchange, sizeof(exchange));
        MemoryBarrier();
        shared->answerSequence = exchange.sequence;
        SetEvent(answer.get());
    }
}
