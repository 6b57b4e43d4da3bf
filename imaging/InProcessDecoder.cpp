#include "imaging/InProcessDecoder.h"
#include <wrl/client.h>
#include "foundation/Check.h"
#include "imaging/ComAttach.h"
#include "imaging/FrameLimit.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

InProcessDecoder InProcessDecoder::shared;

namespace {

// The frame copied whole, now: a damaged frame fails here rather than at every later read,
// and the result no longer depends on the decoder or its memory.
IWICBitmap* CopyFrame(IWICBitmapFrameDecode* frame)
{
    CheckFrameSize(frame);
    IWICBitmap* copy = WIC::CreateBitmapCopy(frame);
    CheckArg(copy != nullptr);
    return copy;
}

}  // namespace

IWICBitmap* InProcessDecoder::DecodeFile(const wstring& path)
{
    ComPtr<IWICBitmapFrameDecode> frame;
    AttachNew(frame, WIC::DecodeFirstFrame(path));
    return CopyFrame(frame.Get());
}

IWICBitmap* InProcessDecoder::DecodeBytes(const BYTE* bytes, size_t size)
{
    CheckArg(bytes != nullptr || size == 0);
    CheckArg(size <= MAXDWORD);
    CheckFileHeader(bytes, size);
    ComPtr<IStream> memory;
    CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &memory));
    ULONG written = 0;
    CheckHr(memory->Write(bytes, static_cast<ULONG>(size), &written));
    WIC::BitmapDecoder decoder;
    decoder.InitializeFromStream(memory.Get());
    ComPtr<IWICBitmapFrameDecode> frame;
    AttachNew(frame, decoder.GetFrame(0));
    return CopyFrame(frame.Get());
}
