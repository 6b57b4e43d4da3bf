/*
 * Adapts COM streams to the program's reading and writing classes. Each object owns one stream
 * reference, and a null pointer marks it as closed, which the transfer calls check first. Output
 * is built by create, then write, and can be handed on with detach.
 */
#include "foundation/ComStream.h"
#include "foundation/Check.h"

DWORD InputComStream::read(void* buffer, DWORD size, bool& eof)
{
    if (stream == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    eof = false;
    if (size == 0) {
        return 0;
    }
    CheckArg(buffer != nullptr);
    // After a short read the rest of the buffer is therefore zero.
    ZeroMemory(buffer, size);
    ULONG done = 0;
    CheckHr(stream->Read(buffer, size, &done));
    // Asking for 100 bytes and getting 40 sets eof. If exactly 100 remained, eof stays false until
    // the next non-empty read returns 0.
    if (done < size) {
        eof = true;
    }
    return done;
}

ULONGLONG InputComStream::seek(LONGLONG offset, DWORD origin)
{
    if (stream == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    CheckHr(stream->Seek(move, origin, &position));
    return position.QuadPart;
}

void InputComStream::close()
{
    if (stream != nullptr) {
        stream->Release();
        stream = nullptr;
    }
}

void InputComStream::attach(IStream* other)
{
    // Attaching the stream already held must not release it, or the kept pointer could dangle.
    if (other != stream) {
        close();
        stream = other;
    }
}

void OutputComStream::create()
{
    close();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (memory == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    // TRUE makes the stream free the memory on its final release; when creation fails, the block
    // still belongs to this method.
    HRESULT hr = CreateStreamOnHGlobal(memory, TRUE, &stream);
    if (FAILED(hr)) {
        stream = nullptr;
        GlobalFree(memory);
        throw Exception(static_cast<DWORD>(hr));
    }
}

DWORD OutputComStream::write(const void* buffer, DWORD size)
{
    if (stream == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    CheckArg(buffer != nullptr);
    ULONG done = 0;
    CheckHr(stream->Write(buffer, size, &done));
    return done;
}

void OutputComStream::flush()
{
    if (stream == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
}

void OutputComStream::close()
{
    if (stream != nullptr) {
        stream->Release();
        stream = nullptr;
    }
}

IStream* OutputComStream::detach()
{
    IStream* held = stream;
    stream = nullptr;
    return held;
}
