#pragma once
#include "foundation/KernelHandle.h"
#include "foundation/wstring.h"
#include "imaging/ImageDecoder.h"

struct DecodeExchange;

// Decodes outside files in a worker process, so that a decoder's own fault (a crash, a read
// out of bounds, a decode that never ends) ends the worker and not the program. The worker is
// the program itself started with DecodeWorkerArgument; one worker serves every decode while
// it lives. A worker that failed a decode is replaced at once; one that ended between two
// decodes is replaced at the next. The image comes back through a section,
// its size checked against what its width, height and pixel format need, equal to a decode in
// this process (InProcessDecoder); a decode that fails in the worker raises the same code it
// raises there. A worker that ends during a decode raises QV_E_DECODER_CRASHED; one that takes
// longer than the time limit is ended and raises QV_E_DECODER_TIMEOUT.
class DecoderProcess : public IImageDecoder {
public:
    static const DWORD DefaultTimeLimit = 10000;  // ms for one decode, start included

    // program: the exe to start as the worker. timeLimit: ms that one decode may take.
    explicit DecoderProcess(const wstring& program, DWORD timeLimit = DefaultTimeLimit);
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;
    // Asks the worker to quit and ends it when it does not at once.
    ~DecoderProcess() override;

    IWICBitmap* DecodeFile(const wstring& path) override;
    IWICBitmap* DecodeBytes(const BYTE* bytes, size_t size) override;

    // Starts a worker unless one runs, so that the first decode need not wait for it.
    void Start();
    // The running worker's process id, 0 when none runs.
    DWORD WorkerId() const;

private:
    // Hands the section of bytes to the worker and takes its answer.
    IWICBitmap* Exchange(HANDLE input, DWORD bytes);
    IWICBitmap* TakeImage(const DecodeExchange& answer);
    // Ends the worker, if any, and forgets it.
    void Stop();
    // Stop, then a new worker for the next decode.
    void Replace();

    wstring program;
    DWORD timeLimit;
    KernelHandle process;
    DWORD processId = 0;
    KernelHandle section;
    KernelHandle request;
    KernelHandle answer;
    MappedView exchange;
    UINT32 sequence = 0;
};
