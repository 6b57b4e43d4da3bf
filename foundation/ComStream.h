#pragma once
#include <objidl.h>
#include "foundation/Stream.h"

// Reads an IStream whose reference it owns (given by its creator, released by close and by
// the destructor).
class InputComStream : public InputStream {
public:
    explicit InputComStream(IStream* stream = nullptr) : stream(stream) {}
    InputComStream(const InputComStream&) = delete;
    InputComStream& operator=(const InputComStream&) = delete;
    ~InputComStream() override { close(); }

    // No stream: Exception(1); 0 bytes returns at once; a null buffer: Exception(87); a
    // failed read: its HRESULT.
    DWORD read(void* buffer, DWORD size, bool& eof) override;
    // The new position. No stream: Exception(1); failure: its HRESULT.
    ULONGLONG seek(LONGLONG offset, DWORD origin);
    void close() override;
    // Takes over a reference, releasing the one held before.
    void attach(IStream* other);
    IStream* get() const { return stream; }

private:
    IStream* stream;
};

// Writes into a new stream on movable global memory, freed with the stream.
class OutputComStream : public OutputStream {
public:
    OutputComStream() : stream(nullptr) {}
    OutputComStream(const OutputComStream&) = delete;
    OutputComStream& operator=(const OutputComStream&) = delete;
    ~OutputComStream() override { close(); }

    // Releases a stream already held, then makes an empty one. No memory: Exception(8); a
    // failed stream: its HRESULT.
    void create();
    // No stream: Exception(1); a null buffer: Exception(87); a failed write: its HRESULT.
    DWORD write(const void* buffer, DWORD size) override;
    // Memory has nothing to write through; no stream: Exception(1).
    void flush() override;
    void close() override;
    IStream* get() const { return stream; }
    // Hands the stream's reference to the caller, who then owns it.
    IStream* detach();

private:
    IStream* stream;
};
