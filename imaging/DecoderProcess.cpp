#include "imaging/DecoderProcess.h"

#include <wrl/client.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/Check.h"
#include "foundation/InputFileStream.h"
#include "imaging/ComAttach.h"
#include "imaging/DecodeExchange.h"
#include "imaging/FrameLimit.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {

// How long a worker that was asked to quit may take before it is ended.
const DWORD QuitWait = 1000;

HANDLE NewSection(DWORD bytes, SECURITY_ATTRIBUTES* attributes)
{
    // A section cannot be empty; an empty file still goes to the decoder as 0 bytes.
    return CheckWin32(CreateFileMappingW(INVALID_HANDLE_VALUE, attributes, PAGE_READWRITE, 0,
                                         std::max<DWORD>(bytes, 1), nullptr));
}

void AppendHandle(std::vector<wchar_t>& line, HANDLE handle)
{
    wchar_t text[16];
    wsprintfW(text, L" %lu", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(handle)));
    line.insert(line.end(), text, text + lstrlenW(text));
}

}  // namespace

DecoderProcess::DecoderProcess(const wstring& program, DWORD timeLimit) : program(program), timeLimit(timeLimit) {}

DecoderProcess::~DecoderProcess()
{
    if (process.isOpen() && exchange.get() != nullptr) {
        DecodeExchange* shared = reinterpret_cast<DecodeExchange*>(exchange.get());
        shared->command = DecodeExchange::Quit;
        MemoryBarrier();
        SetEvent(request.get());
        WaitForSingleObject(process.get(), QuitWait);
    }
    Stop();
}

DWORD DecoderProcess::WorkerId() const
{
    return process.isOpen() ? processId : 0;
}

void DecoderProcess::Start()
{
    if (process.isOpen()) {
        if (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
            return;
        }
        Stop();  // it ended between two decodes
    }
    // Inherited by the worker only: made inheritable for the one start, then no longer, so that
    // no later child of the program gets them.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    section.attach(NewSection(sizeof(DecodeExchange), &inherit));
    request.attach(CheckWin32(CreateEventW(&inherit, FALSE, FALSE, nullptr)));
    answer.attach(CheckWin32(CreateEventW(&inherit, FALSE, FALSE, nullptr)));
    HANDLE self = nullptr;
    CheckWin32(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE,
                               TRUE, 0));
    KernelHandle programHandle(self);
    exchange.map(section.get(), FILE_MAP_READ | FILE_MAP_WRITE, sizeof(DecodeExchange));
    ZeroMemory(exchange.get(), sizeof(DecodeExchange));

    std::vector<wchar_t> commandLine;
    const wchar_t* parts[] = {L"\"", program.c_str(), L"\" ", DecodeWorkerArgument};
    for (const wchar_t* part : parts) {
        commandLine.insert(commandLine.end(), part, part + lstrlenW(part));
    }
    for (HANDLE handle : {section.get(), request.get(), answer.get(), programHandle.get()}) {
        AppendHandle(commandLine, handle);
    }
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    const BOOL created = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &started);
    const DWORD error = GetLastError();
    for (HANDLE handle : {section.get(), request.get(), answer.get()}) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    if (!created) {
        Stop();
        throw Exception(error);
    }
    CloseHandle(started.hThread);
    process.attach(started.hProcess);
    processId = started.dwProcessId;
}

void DecoderProcess::Stop()
{
    if (process.isOpen()) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), QuitWait);
    }
    process.close();
    processId = 0;
    exchange.unmap();
    section.close();
    request.close();
    answer.close();
}

void DecoderProcess::Replace()
{
    Stop();
    // The next one starts now, while the user reads the warning, so that the next open does
    // not wait for it; when it cannot be started, the next open tries again and says why.
    try {
        Start();
    } catch (const Exception&) {
    }
}

IWICBitmap* DecoderProcess::DecodeFile(const wstring& path)
{
    // The file is read here, so that a missing or unreadable file fails as it does for every
    // other read of the program; only the decoder runs in the worker.
    InputFileStream file;
    const DWORD size = file.open(path);
    KernelHandle input(NewSection(size, nullptr));
    DWORD done = 0;
    {
        MappedView view;
        view.map(input.get(), FILE_MAP_WRITE, 0);
        // A read may deliver less than asked; a file that shrinks meanwhile ends where it ends.
        bool eof = false;
        while (done < size && !eof) {
            done += file.read(view.get() + done, size - done, eof);
        }
    }
    file.close();
    return Exchange(input.get(), done);
}

IWICBitmap* DecoderProcess::DecodeBytes(const BYTE* bytes, size_t size)
{
    CheckArg(bytes != nullptr || size == 0);
    if (size > MAXDWORD) {
        throw Exception(ERROR_FILE_TOO_LARGE);
    }
    KernelHandle input(NewSection(static_cast<DWORD>(size), nullptr));
    {
        MappedView view;
        view.map(input.get(), FILE_MAP_WRITE, 0);
        if (size != 0) {
            memcpy(view.get(), bytes, size);
        }
    }
    return Exchange(input.get(), static_cast<DWORD>(size));
}

IWICBitmap* DecoderProcess::Exchange(HANDLE input, DWORD bytes)
{
    Start();
    HANDLE remote = nullptr;
    CheckWin32(DuplicateHandle(GetCurrentProcess(), input, process.get(), &remote, FILE_MAP_READ, FALSE, 0));
    DecodeExchange* shared = reinterpret_cast<DecodeExchange*>(exchange.get());
    shared->command = DecodeExchange::Decode;
    shared->sequence = ++sequence;
    shared->inputSection = static_cast<UINT32>(reinterpret_cast<UINT_PTR>(remote));
    shared->inputBytes = bytes;
    MemoryBarrier();
    CheckWin32(SetEvent(request.get()));

    HANDLE waits[2] = {answer.get(), process.get()};
    const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, timeLimit);
    if (waited == WAIT_TIMEOUT) {
        Replace();
        throw Exception(static_cast<DWORD>(QV_E_DECODER_TIMEOUT));
    }
    if (waited != WAIT_OBJECT_0) {
        // The worker ended without an answer: the decoder crashed (or the wait itself failed).
        Replace();
        throw Exception(static_cast<DWORD>(QV_E_DECODER_CRASHED));
    }
    // Read once, into memory the worker cannot change, before anything is checked.
    MemoryBarrier();
    DecodeExchange copy;
    CopyMemory(&copy, shared, sizeof(copy));
    if (copy.answerSequence != sequence) {
        Replace();
        throw Exception(static_cast<DWORD>(QV_E_DECODER_CRASHED));
    }
    if (copy.errorCode != 0) {
        throw Exception(copy.errorCode);
    }
    try {
        return TakeImage(copy);
    } catch (const Exception&) {
        // An answer that does not hold together comes from a worker that cannot be trusted any
        // more: it goes, and the user hears that the file could not be read.
        Stop();
        throw Exception(static_cast<DWORD>(QV_E_DECODER_CRASHED));
    }
}

IWICBitmap* DecoderProcess::TakeImage(const DecodeExchange& image)
{
    // Every size is computed here, from the width, height and format, never taken from the
    // worker; the section must hold that many bytes, or it cannot be mapped.
    const UINT bitsPerPixel = WIC::GetFormatBitsPerPixel(image.pixelFormat);
    CheckFrameSize(image.width, image.height, bitsPerPixel);
    const UINT stride = WIC::GetStride(image.width, bitsPerPixel);
    const UINT bytes = WIC::GetBufferSize(stride, image.height);
    const bool indexed = WIC::IsIndexedFormat(image.pixelFormat);
    CheckArg(image.stride == stride && image.pixelBytes == bytes);
    CheckArg(indexed ? image.paletteColors >= 1 && image.paletteColors <= 256 : image.paletteColors == 0);

    HANDLE local = nullptr;
    CheckWin32(DuplicateHandle(process.get(), reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(image.pixelSection)),
                               GetCurrentProcess(), &local, FILE_MAP_READ, FALSE, 0));
    KernelHandle pixels(local);
    MappedView view;
    view.map(pixels.get(), FILE_MAP_READ, bytes);

    // The same bitmap as a copy made in this process (WIC::CreateBitmapCopy): the platform's
    // own memory, the rows copied in, the resolution and palette set.
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, WIC::CreateBitmap(image.width, image.height, image.pixelFormat));
    {
        const WICRect all = {0, 0, static_cast<INT>(image.width), static_cast<INT>(image.height)};
        ComPtr<IWICBitmapLock> lock;
        CheckHr(bitmap->Lock(&all, WICBitmapLockWrite, &lock));
        UINT lockStride = 0;
        CheckHr(lock->GetStride(&lockStride));
        UINT size = 0;
        BYTE* data = nullptr;
        CheckHr(lock->GetDataPointer(&size, &data));
        CheckArg(data != nullptr);
        const UINT row = static_cast<UINT>((UINT64(image.width) * bitsPerPixel + 7) / 8);
        CheckArg(lockStride >= row && UINT64(lockStride) * (image.height - 1) + row <= size);
        for (UINT y = 0; y < image.height; ++y) {
            memcpy(data + SIZE_T(y) * lockStride, view.get() + SIZE_T(y) * stride, row);
        }
    }
    if (indexed) {
        ComPtr<IWICPalette> palette;
        AttachNew(palette, WIC::CreatePalette());
        CheckHr(palette->InitializeCustom(const_cast<WICColor*>(image.palette), image.paletteColors));
        CheckHr(bitmap->SetPalette(palette.Get()));
    }
    CheckHr(bitmap->SetResolution(image.dpiX, image.dpiY));
    return bitmap.Detach();
}
