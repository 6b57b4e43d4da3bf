// Where a quick capture's time goes inside the process, stage by stage, on the whole virtual
// screen: the grab alone and through the document, the composed image, the conversion to the
// file format, each encoder into memory, the file written through the document, the clipboard's
// BMP, and the interactive extras (the pointer drawn in, a zoom). One line per stage with the
// median of the runs in milliseconds.
//
//   qcapture_bench.exe [RUNS] [FILE STEM]
#include <windows.h>
#include <wincodec.h>
#include <stdio.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <wrl/client.h>
#include "bench/BenchClock.h"
#include "capture/ImageStore.h"
#include "foundation/Allocator.h"
#include "foundation/Exception.h"
#include "imaging/ComAttach.h"
#include "imaging/ScreenShot.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {
bool CaptureAll(ImageStore& document)
{
    // The origin is negative when a monitor lies left of or above the primary one, so it cannot be
    // taken as 0, 0.
    return document.Capture(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

// Reads every pixel of a source, as an encoder does.
void ReadAll(const WIC::BitmapSource& source)
{
    UINT size = 0;
    // The pixel buffer comes from processAllocator and belongs to the caller. Both the allocation
    // and the free count towards the stage's time.
    processAllocator.free(source.CopyAllPixels(&size));
}

ULONGLONG StreamSize(IStream* stream)
{
    STATSTG stat = {};
    // Without STATFLAG_NONAME the stream could return a name that the caller would have to free.
    stream->Stat(&stat, STATFLAG_NONAME);
    return stat.cbSize.QuadPart;
}

// One line of the table. times gains one entry per run, in run order, so its front is the first
// run.
struct Stage {
    const char* name;
    std::function<void()> run;
    std::vector<double> times;
};
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // Text that is not a number parses as 0 and is raised to 1, so each stage has at least one
    // time for front() and Median.
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
    const wstring stem(argc > 2 ? argv[2] : L"bench-shot");
    const wstring png = stem + L".png";
    const wstring jpg = stem + L".jpg";
    if (FAILED(OleInitialize(nullptr))) {
        return 2;
    }
    // The stages hold references to this document and to the byte counts, so these are declared
    // first and outlive them.
    ImageStore document;
    ULONGLONG pngBytes = 0, jpgBytes = 0, bmpBytes = 0;
    // The order matters: the ImageStore::Capture stage fills the document that the later stages
    // compose, save and copy.
    std::vector<Stage> stages = {
        {"grab: ScreenShot::CaptureScreen", [] {
             ScreenShot shot(true);
             shot.CaptureScreen()->Release();
         }},
        {"grab: ImageStore::Capture (pointer, clipper)", [&] {
             // A failed capture becomes an exception, so it ends the bench through the same
             // handler as any other failing stage.
             if (!CaptureAll(document)) throw Exception(ERROR_GEN_FAILURE);
         }},
        {"compose (no pointer, zoom 1)", [&] { WIC::BitmapSource(document.Compose(true, nullptr)); }},
        {"compose + read all pixels", [&] {
             WIC::BitmapSource composed(document.Compose(true, nullptr));
             ReadAll(composed);
         }},
        {"compose + convert to 24bppBGR, read", [&] {
             WIC::BitmapSource composed(document.Compose(true, nullptr));
             WIC::BitmapSource converted(WIC::ConvertPixelFormat(composed, GUID_WICPixelFormat24bppBGR));
             ReadAll(converted);
         }},
        {"compose + PNG encode into memory", [&] {
             WIC::BitmapSource composed(document.Compose(true, nullptr));
             ComPtr<IStream> stream;
             AttachNew(stream, WIC::EncodeToMemory(GUID_ContainerFormatPng, composed));
             // Overwritten on each run, so the size printed is that of the last one.
             pngBytes = StreamSize(stream.Get());
         }},
        {"SaveFile PNG (compose, encode, write, move)", [&] { document.SaveFile(png, GUID_ContainerFormatPng); }},
        {"SaveFile JPEG", [&] {
             document.SaveFile(jpg, GUID_ContainerFormatJpeg);
         }},
        {"compose + BMP for the clipboard", [&] {
             WIC::BitmapSource composed(document.Compose(true, nullptr));
             ComPtr<IStream> stream;
             AttachNew(stream, composed.EncodeBmpToStream());
             bmpBytes = StreamSize(stream.Get());
         }},
        {"CopyToClipboard", [&] { document.CopyToClipboard(nullptr, nullptr); }},
        {"compose with the pointer drawn in", [&] {
             document.showCursor = true;
             WIC::BitmapSource composed(document.Compose(false, nullptr));
             // Cleared before the pixels are read, so the flag is set for this one compose and not
             // for the stages of the next run.
             document.showCursor = false;
             ReadAll(composed);
         }},
        {"compose at zoom 1.5, read", [&] {
             const double kept = document.zoomFactors[document.zoomIndex];
             // Overwrites the current zoom entry in place; the kept value goes back right after
             // composing, so the next run's stages see the usual zoom.
             document.zoomFactors[document.zoomIndex] = 1.5;
             WIC::BitmapSource composed(document.Compose(true, nullptr));
             document.zoomFactors[document.zoomIndex] = kept;
             ReadAll(composed);
         }},
    };
    try {
        // Each run goes through the whole list instead of repeating one stage, so a passing
        // slowdown is spread over the stages and every run works on a fresh capture.
        for (int i = 0; i < runs; ++i) {
            for (Stage& stage : stages) {
                const double t0 = Now();
                stage.run();
                // Reached only when the stage returns. The release of the stage's local objects
                // falls inside the measured time.
                stage.times.push_back(Now() - t0);
            }
        }
    } catch (const Exception& error) {
        fprintf(stderr, "failed: 0x%08lx\n", static_cast<unsigned long>(error.code));
        return 1;
    }
    WIN32_FILE_ATTRIBUTE_DATA saved = {};
    GetFileAttributesExW(jpg.c_str(), GetFileExInfoStandard, &saved);
    // JPEG has no in-memory stage, so its size is read from the saved file, before that is
    // deleted. The zeroed structure gives 0 if the attributes cannot be read.
    jpgBytes = saved.nFileSizeLow;
    printf("screen %dx%d, %d runs, ms: the first run (with the process's first-use costs), the median\n",
           GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), runs);
    for (const Stage& stage : stages) {
        // With a single run both columns show the same number.
        printf("  %-46s %8.1f %8.1f\n", stage.name, stage.times.front(), Median(stage.times));
    }
    printf("  bytes: PNG %llu, JPEG %llu, clipboard BMP %llu\n", pngBytes, jpgBytes, bmpBytes);
    DeleteFileW(png.c_str());
    DeleteFileW(jpg.c_str());
    OleUninitialize();
    return 0;
}
