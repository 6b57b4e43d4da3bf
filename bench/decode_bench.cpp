// What decoding an outside file in the worker process costs per open, against the same decode
// in this process: for each file, the median of the runs in milliseconds of an open through
// the document in this process (ImageStore::LoadFile with the in-process decoder) and through
// a worker that is already running, the difference, and the first open that has to start the
// worker; and how long the caller waits when it starts a worker ahead of the first open. The
// worker is the program itself.
//
//   decode_bench.exe PROGRAM [RUNS]
#include <windows.h>
#include <wincodec.h>
#include <ole2.h>
#include <stdio.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <wrl/client.h>
#include "bench/BenchClock.h"
#include "capture/ImageStore.h"
#include "foundation/Exception.h"
#include "imaging/ComAttach.h"
#include "imaging/DecoderProcess.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {

// A noisy opaque picture of the size, written in the container as the program writes files.
void WriteFile(const wchar_t* path, const GUID& container, UINT width, UINT height)
{
    std::vector<UINT32> pixels(size_t(width) * height);
    UINT32 state = 12345;
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Smooth gradients with some noise, as a screen or a photo has.
            pixels[size_t(y) * width + x] =
                0xFF000000u | ((x * 255 / width) << 16) | ((y * 255 / height) << 8) | ((state >> 24) & 0x3F);
        }
    }
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, WIC::CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA,
                                                  reinterpret_cast<const BYTE*>(pixels.data())));
    WIC::BitmapSource source(bitmap.Detach());
    WIC::EncodeImage(container, source, wstring(path));
}

struct File {
    const wchar_t* name;
    GUID container;
    UINT width, height;
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || FAILED(OleInitialize(nullptr))) {
        fprintf(stderr, "usage: decode_bench.exe PROGRAM [RUNS]\n");
        return 2;
    }
    const wstring program(argv[1]);
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 15;
    const File files[] = {
        {L"qv-bench-64x48.tif", GUID_ContainerFormatTiff, 64, 48},
        {L"qv-bench-1280x800.png", GUID_ContainerFormatPng, 1280, 800},
        {L"qv-bench-1920x1080.png", GUID_ContainerFormatPng, 1920, 1080},
        {L"qv-bench-1920x1080.jpg", GUID_ContainerFormatJpeg, 1920, 1080},
        {L"qv-bench-3840x2160.png", GUID_ContainerFormatPng, 3840, 2160},
    };
    try {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        std::vector<double> starts;
        printf("%-24s %10s %10s %10s %12s\n", "file (median of runs, ms)", "in-process", "worker", "added",
               "first open");
        for (const File& file : files) {
            const wstring path = wstring(folder) + file.name;
            WriteFile(path.c_str(), file.container, file.width, file.height);
            // The first open through a worker that is not running yet: it is started for it.
            double first = 0;
            {
                DecoderProcess cold(program);
                ImageStore document;
                document.SetOutsideDecoder(cold);
                const double start = Now();
                document.LoadFile(path);
                first = Now() - start;
            }
            DecoderProcess worker(program);
            const double startCall = Now();
            worker.Start();
            starts.push_back(Now() - startCall);
            ImageStore here;
            ImageStore there;
            there.SetOutsideDecoder(worker);
            here.LoadFile(path);  // warm both sides: the codecs are loaded once per process
            there.LoadFile(path);
            std::vector<double> inProcess, inWorker;
            for (int i = 0; i < runs; ++i) {
                double start = Now();
                here.LoadFile(path);
                inProcess.push_back(Now() - start);
                start = Now();
                there.LoadFile(path);
                inWorker.push_back(Now() - start);
            }
            const double a = Median(inProcess), b = Median(inWorker);
            char name[64];
            WideCharToMultiByte(CP_UTF8, 0, file.name + 9, -1, name, sizeof(name), nullptr, nullptr);
            printf("%-24s %10.1f %10.1f %10.1f %12.1f\n", name, a, b, b - a, first);
            DeleteFileW(path.c_str());
        }
        printf("starting a worker (the caller waits only for this): %.1f ms, median of %u\n", Median(starts),
               static_cast<unsigned>(starts.size()));
    } catch (const Exception& e) {
        fprintf(stderr, "failed: 0x%08lX\n", static_cast<unsigned long>(e.code));
        OleUninitialize();
        return 1;
    }
    OleUninitialize();
    return 0;
}
