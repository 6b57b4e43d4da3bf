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
    IWICBitmap* copy = WIC::CreateBitmapCopy(frame);
    CheckArg(copy != nullptr);
    return copy;
}

}  // namespace

IWICBitmap* InProcessDecoder::DecodeFile(const wstring& path)
{
    ComPtr<IWICBitmapFrameDecode> frame;
    AttachNew(frame, WIC::DecodeFirstFrame(path));
    CheckFrameSize(frame.Get());
    return CopyFrame(frame.Get());
}

IWICBitmapFrameDecode* InProcessDecoder::DecodeFrame(const BYTE* bytes, size_t size, bool copyBytes)
{
    WIC::BitmapDecoder decoder;
    if (copyBytes || size == 0) {
        decoder.InitializeFromBytes(bytes, size);
    } else {
        CheckArg(bytes != nullptr && size <= MAXDWORD);
        CheckFileHeader(bytes, size);
        ComPtr<IWICImagingFactory> factory;
        AttachNew(factory, WIC::CreateImagingFactory());
        ComPtr<IWICStream> stream;
        CheckHr(factory->CreateStream(&stream));
        CheckHr(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size)));
        decoder.InitializeFromStream(stream.Get());
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    AttachNew(frame, decoder.GetFrame(0));
    CheckFrameSize(frame.Get());
    return frame.Detach();
}

IWICBitmap* InProcessDecoder::DecodeBytes(const BYTE* bytes, size_t size)
{
    ComPtr<IWICBitmapFrameDecode> frame;
    AttachNew(frame, DecodeFrame(bytes, size, true));
    return CopyFrame(frame.Get());
}

IWICBitmapSource* InProcessDecoder::DecodeBytesToRead(const BYTE* bytes, size_t size)
{
    return DecodeFrame(bytes, size, false);
}
