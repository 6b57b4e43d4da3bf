// The copy of the interactive program: the DIB and the PNG listed, and made from the copy's
// image only when a program asks for them, when the renderer goes, or never when another copy
// takes the clipboard first.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/ClipboardDib.h"
#include "imaging/ClipboardOpen.h"
#include "imaging/ClipboardRenderer.h"
#include "imaging/WIC.h"
#include "ClipboardBytes.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// The pixels of the clipboard's PNG, empty when none is given.
Image PastedPng()
{
    std::vector<BYTE> bytes = ClipboardBytes(PngClipboardFormat());
    if (bytes.empty()) {
        return Image();
    }
    IStream* stream = nullptr;
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ULONG written = 0;
    stream->Write(bytes.data(), ULONG(bytes.size()), &written);
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    WIC::BitmapDecoder decoder;
    decoder.InitializeFromStream(stream);
    IWICBitmapSource* frame = decoder.GetFrame(0);
    Image image = FromSource(frame);
    frame->Release();
    stream->Release();
    return image;
}

Image PastedDib()
{
    IWICBitmapSource* pasted = DecodeClipboardDib(nullptr);
    if (pasted == nullptr) {
        return Image();
    }
    Image image = FromSource(pasted);
    pasted->Release();
    return image;
}

void PutText()
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(L"text"));
    memcpy(GlobalLock(block), L"text", sizeof(L"text"));
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(nullptr, SetClipboardData(CF_UNICODETEXT, block));
    ASSERT_TRUE(CloseClipboard());
}

}  // namespace

// An image of a copy that is made on request, and counts how often it is.
class CountedImage : public ClipboardImage {
public:
    CountedImage(IWICBitmapSource* image, int& made) : image(image), made(made) { image->AddRef(); }
    ~CountedImage() override { image->Release(); }
    IWICBitmapSource* Make() override
    {
        ++made;
        image->AddRef();
        return image;
    }

private:
    IWICBitmapSource* image;
    int& made;
};

// The copy of an image made already, as the copy's own image.
std::unique_ptr<ClipboardImage> Made(IWICBitmapSource* image)
{
    static int uncounted = 0;
    return std::unique_ptr<ClipboardImage>(new CountedImage(image, uncounted));
}

// Both formats are listed and nothing is made at the copy; the first format asked for makes
// the image, the second one uses it again, and each gives the image of the copy, even after
// the caller let it go; asked for again, the clipboard gives what it was given.
TEST(ClipboardRenderer, BothFormatsAreMadeWhenAskedForFromOneImage)
{
    const Image image = NoiseImage(13, 7, 3, true);
    for (const bool dibFirst : {true, false}) {
        SCOPED_TRACE(dibFirst ? "the DIB first" : "the PNG first");
        ClipboardRenderer renderer;
        int made = 0;
        IWICBitmap* bitmap = ToBitmap(image);
        ASSERT_EQ(0u, CodeOf([&] { renderer.Put(std::unique_ptr<ClipboardImage>(new CountedImage(bitmap, made))); }));
        bitmap->Release();
        EXPECT_EQ(renderer.Window(), GetClipboardOwner());
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        EXPECT_TRUE(IsClipboardFormatAvailable(PngClipboardFormat()));
        EXPECT_TRUE(renderer.Owes());
        EXPECT_EQ(0, made);

        EXPECT_EQ(image.pixels, (dibFirst ? PastedDib() : PastedPng()).pixels);
        EXPECT_EQ(1, made);
        EXPECT_TRUE(renderer.Owes());
        EXPECT_EQ(image.pixels, (dibFirst ? PastedPng() : PastedDib()).pixels);
        EXPECT_EQ(1, made);
        EXPECT_FALSE(renderer.Owes());
        EXPECT_EQ(image.pixels, PastedPng().pixels);
        EXPECT_EQ(image.pixels, PastedDib().pixels);
    }
}

// Formats still owed are made when the renderer goes (WM_RENDERALLFORMATS), and stay on the
// clipboard after its window is gone.
TEST(ClipboardRenderer, FormatsStillOwedAreMadeWhenTheRendererGoes)
{
    const Image image = NoiseImage(9, 11, 4, true);
    // Asked for before the renderer goes: nothing, the DIB, the PNG.
    for (const UINT asked : {0u, UINT(CF_DIB), PngClipboardFormat()}) {
        SCOPED_TRACE(asked);
        {
            ClipboardRenderer renderer;
            IWICBitmap* bitmap = ToBitmap(image);
            renderer.Put(Made(bitmap));
            bitmap->Release();
            if (asked != 0) {
                EXPECT_EQ(image.pixels, (asked == CF_DIB ? PastedDib() : PastedPng()).pixels);
            }
            ASSERT_TRUE(renderer.Owes());
        }
        EXPECT_EQ(nullptr, GetClipboardOwner());
        EXPECT_EQ(image.pixels, PastedPng().pixels);
        EXPECT_EQ(image.pixels, PastedDib().pixels);
    }
}

// Another program's copy drops the snapshot (WM_DESTROYCLIPBOARD): nothing is made for it, not
// even when the renderer goes. A second copy replaces the first: its PNG is the second image.
TEST(ClipboardRenderer, AnotherCopyDropsTheSnapshot)
{
    const Image first = NoiseImage(6, 5, 5, true);
    const Image second = NoiseImage(8, 3, 6, true);
    {
        ClipboardRenderer renderer;
        IWICBitmap* bitmap = ToBitmap(first);
        renderer.Put(Made(bitmap));
        bitmap->Release();
        PutText();
        EXPECT_FALSE(renderer.Owes());

        bitmap = ToBitmap(first);
        renderer.Put(Made(bitmap));
        bitmap->Release();
        bitmap = ToBitmap(second);
        renderer.Put(Made(bitmap));
        bitmap->Release();
        EXPECT_TRUE(renderer.Owes());
        EXPECT_EQ(second.pixels, PastedPng().pixels);

        bitmap = ToBitmap(first);
        renderer.Put(Made(bitmap));
        bitmap->Release();
        PutText();
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(PngClipboardFormat()));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

namespace {

// Another program's reader of the clipboard's PNG, on a thread of its own: opens the clipboard,
// says so, then asks for the PNG, which keeps the clipboard open until the owner answers.
struct Reader {
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<BYTE> png;

    static DWORD WINAPI Run(void* self)
    {
        Reader& reader = *static_cast<Reader*>(self);
        if (!OpenClipboard(nullptr)) {
            SetEvent(reader.opened);
            return 1;
        }
        SetEvent(reader.opened);
        if (HANDLE data = GetClipboardData(PngClipboardFormat())) {
            const BYTE* p = static_cast<const BYTE*>(GlobalLock(data));
            reader.png.assign(p, p + GlobalSize(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return 0;
    }
};

}  // namespace

// A copy made while a program holds the clipboard open to ask for the last copy's PNG answers
// it while it waits for the clipboard: that program gets the last copy's PNG and lets go, and
// the new copy goes on at once instead of failing when its retries run out.
TEST(ClipboardRenderer, ACopyWaitingForTheClipboardAnswersTheProgramThatHoldsIt)
{
    const Image first = NoiseImage(12, 9, 7, true);
    const Image second = NoiseImage(7, 4, 8, true);
    ClipboardRenderer renderer;
    IWICBitmap* bitmap = ToBitmap(first);
    renderer.Put(Made(bitmap));
    bitmap->Release();

    Reader reader;
    HANDLE thread = CreateThread(nullptr, 0, Reader::Run, &reader, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reader.opened, 10000));
    const DWORD start = GetTickCount();
    bitmap = ToBitmap(second);
    EXPECT_EQ(0u, CodeOf([&] { renderer.Put(Made(bitmap)); }));
    bitmap->Release();
    const DWORD elapsed = GetTickCount() - start;
    // Answering sent messages, so that a reader still waiting for this thread ends all the same.
    bool ended = false;
    for (const DWORD until = GetTickCount() + 10000; !ended && GetTickCount() < until;) {
        ended = MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_SENDMESSAGE) == WAIT_OBJECT_0;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    EXPECT_TRUE(ended);
    CloseHandle(thread);
    CloseHandle(reader.opened);
    EXPECT_LT(elapsed, ClipboardOpenWaitMs / 2);
    EXPECT_FALSE(reader.png.empty());
    EXPECT_EQ(second.pixels, PastedPng().pixels);
}
