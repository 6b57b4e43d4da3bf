#include "imaging/WicCodec.h"
#include <wrl/client.h>
#include <new>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "foundation/ComUnknownPtr.h"
#include "foundation/InputFileStream.h"
#include "imaging/ComAttach.h"
#include "imaging/FrameLimit.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace WIC {

namespace {

// One option of a frame's options bag; false when the encoder does not take it (an option it
// does not know, or a value it refuses).
bool WriteOption(IPropertyBag2* options, const wchar_t* name, const VARIANT& value)
{
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(name);
    VARIANT copy = value;
    return SUCCEEDED(options->Write(1, &option, &copy));
}

// JPEG frames are written at JpegQuality with full
// chroma resolution (4:4:4), so that coloured text stays sharp. An encoder that does not take
// the subsampling option keeps its own.
void SetJpegOptions(IPropertyBag2* options)
{
    VARIANT quality;
    VariantInit(&quality);
    quality.vt = VT_R4;
    quality.fltVal = JpegQuality;
    CheckHr(WriteOption(options, L"ImageQuality", quality) ? S_OK : E_INVALIDARG);
    VARIANT subsampling;
    VariantInit(&subsampling);
    subsampling.vt = VT_UI1;
    subsampling.bVal = WICJpegYCrCbSubsampling444;
    WriteOption(options, L"JpegYCrCbSubsampling", subsampling);
}

}  // namespace

BitmapDecoder::~BitmapDecoder()
{
    ReleaseRef(decoder);
}

void BitmapDecoder::InitializeFromFile(const wstring& fileName)
{
    InputFileStream file;
    const DWORD size = file.open(fileName);  // 4 GiB and more are refused there
    BYTE* buffer = static_cast<BYTE*>(processAllocator.allocate(size, false));
    try {
        // A read may deliver less than asked; a file that shrinks meanwhile ends where it ends.
        DWORD done = 0;
        bool eof = false;
        while (done < size && !eof) {
            done += file.read(buffer + done, size - done, eof);
        }
        InitializeFromBytes(buffer, done);
    } catch (...) {
        processAllocator.free(buffer);
        throw;
    }
    processAllocator.free(buffer);
    file.close();
}

void BitmapDecoder::InitializeFromBytes(const BYTE* bytes, size_t size)
{
    CheckArg(bytes != nullptr || size == 0);
    CheckArg(size <= 0xFFFFFFFFu);
    // A header that would make a decoder exhaust memory, spin or crash is refused before any
    // decoder sees it.
    CheckFileHeader(bytes, size);
    ComPtr<IStream> memory;
    CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &memory));
    ULONG written = 0;
    if (size != 0) {
        CheckHr(memory->Write(bytes, static_cast<ULONG>(size), &written));
    }
    InitializeFromStream(memory.Get());
}

void BitmapDecoder::InitializeFromStream(IStream* stream)
{
    CheckArg(stream != nullptr);
    LARGE_INTEGER start = {};
    CheckHr(stream->Seek(start, STREAM_SEEK_SET, nullptr));
    // The old decoder goes only after the argument check and the seek have succeeded. It must go
    // before the factory call, which overwrites the pointer and would leak it.
    ReleaseRef(decoder);
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    CheckHr(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder));
}

IWICBitmapFrameDecode* BitmapDecoder::GetFrame(UINT index)
{
    if (decoder == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    IWICBitmapFrameDecode* frame = nullptr;
    CheckHr(decoder->GetFrame(index, &frame));
    return frame;
}

BitmapFrameEncode::~BitmapFrameEncode()
{
    ReleaseAll();
}

void BitmapFrameEncode::ReleaseAll()
{
    ReleaseRef(frame);
    ReleaseRef(options);
}

// Follows the call order the platform's frame encoder requires: Initialize, size, pixel format,
// palette, pixels, Commit. Success releases the frame, so a second call raises Exception 1.
void BitmapFrameEncode::WriteSource(IWICBitmapSource* source)
{
    if (source == nullptr || frame == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    ComPtr<IWICBitmapSource> queried;
    CheckHr(source->QueryInterface(IID_PPV_ARGS(&queried)));
    GetFormatBitsPerPixel(format);  // an unknown format fails here
    if (!initialized) {
        CheckHr(frame->Initialize(options));
        CheckHr(frame->SetSize(width, height));
        // The encoder may answer with the nearest format it can write.
        WICPixelFormatGUID written = format;
        // The argument is both input and output: it goes in as the wanted format and comes back as
        // the one the encoder will write.
        CheckHr(frame->SetPixelFormat(&written));
        if (!IsEqualGUID(written, format) && IsIndexedFormat(written)) {
            // It asks for a palette that an image of another format does not have (a
            // black-and-white or 2-bit image for a BMP): 24-bit BGR loses nothing.
            written = GUID_WICPixelFormat24bppBGR;
            CheckHr(frame->SetPixelFormat(&written));
        }
        // From here on format means the negotiated format; the conversion test and the palette
        // test below both depend on that. An 8-bit indexed image that the encoder accepts
        // unchanged skips the conversion and keeps its palette.
        format = written;
        initialized = true;
    }
    WICPixelFormatGUID own;
    CheckHr(queried->GetPixelFormat(&own));
    if (!IsEqualGUID(own, format)) {
        // Converted here rather than by the encoder, which does not convert every format (a
        // 48-bit image for a BMP, for one).
        ComPtr<IWICBitmapSource> converted;
        AttachNew(converted, CreateFormatConverter(queried.Get(), format));
        queried = converted;
    }
    // Only indexed formats have a palette; grey and black-and-white ones have none.
    if (IsIndexedFormat(format)) {
        ComPtr<IWICPalette> palette;
        AttachNew(palette, CreatePalette());
        // By now queried may be the converter, so the palette read matches the pixels about to be
        // written. It has to reach the frame before they do.
        CheckHr(queried->CopyPalette(palette.Get()));
        CheckHr(frame->SetPalette(palette.Get()));
    }
    // The rectangle selects part of the source, so a source larger than the frame contributes its
    // top-left width × height pixels.
    WICRect rect = {0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    CheckHr(frame->WriteSource(queried.Get(), &rect));
    // The frame has to be committed before BitmapEncoder::Commit can complete the container.
    CheckHr(frame->Commit());
    ReleaseAll();
}

BitmapEncoder::~BitmapEncoder()
{
    ReleaseAll();
}

void BitmapEncoder::ReleaseAll()
{
    ReleaseRef(stream);
    ReleaseRef(encoder);
}

// A non-null fileName selects the file; otherwise target is wrapped. Any earlier encoder is
// dropped first, without a Commit. Each step runs only if the one before succeeded, and a failure
// releases both members, so the object is empty again when the exception leaves.
void BitmapEncoder::Begin(const GUID& container, const wchar_t* fileName, IStream* target)
{
    ReleaseAll();
    ComPtr<IWICImagingFactory> factory;
    AttachNew(factory, CreateImagingFactory());
    CheckHr(factory->CreateEncoder(container, nullptr, &encoder));
    HRESULT hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) {
        hr = fileName != nullptr ? stream->InitializeFromFilename(fileName, GENERIC_WRITE)
                                 : stream->InitializeFromIStream(target);
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    }
    if (FAILED(hr)) {
        ReleaseAll();
        throw Exception(static_cast<DWORD>(hr));
    }
}

void BitmapEncoder::Initialize(const wstring& fileName, const GUID& container)
{
    Begin(container, fileName.c_str(), nullptr);
}

void BitmapEncoder::Initialize(IStream* target, const GUID& container)
{
    CheckArg(target != nullptr);
    Begin(container, nullptr, target);
}

BitmapFrameEncode* BitmapEncoder::CreateNewFrame(UINT width, UINT height, const WICPixelFormatGUID& format)
{
    if (encoder == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* options = nullptr;
    CheckHr(encoder->CreateNewFrame(&frame, &options));
    BitmapFrameEncode* result = new (std::nothrow) BitmapFrameEncode(frame, options, width, height, format);
    if (result == nullptr) {
        ReleaseRef(frame);
        ReleaseRef(options);
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (frame == nullptr || options == nullptr) {
        delete result;
        throw Exception(ERROR_INVALID_PARAMETER);
    }
    GUID container = GUID_NULL;
    if (SUCCEEDED(encoder->GetContainerFormat(&container)) && IsEqualGUID(container, GUID_ContainerFormatJpeg)) {
        try {
            SetJpegOptions(options);
        } catch (...) {
            delete result;
            throw;
        }
    }
    return result;
}

void BitmapEncoder::EncodeFrame(IWICBitmapSource* source)
{
    CheckArg(source != nullptr);
    WICPixelFormatGUID format;
    CheckHr(source->GetPixelFormat(&format));
    UINT width = 0, height = 0;
    CheckHr(source->GetSize(&width, &height));
    // Taking the size from the source makes WriteSource's rectangle cover the whole image.
    BitmapFrameEncode* frame = CreateNewFrame(width, height, format);
    try {
        frame->WriteSource(source);
    } catch (...) {
        delete frame;
        throw;
    }
    delete frame;
}

void BitmapEncoder::Commit()
{
    if (encoder == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    // If this fails, the encoder and stream stay held until the destructor or the next Initialize
    // releases them.
    CheckHr(encoder->Commit());
    ReleaseAll();
}

}  // namespace WIC
