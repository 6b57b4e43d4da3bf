// Time and memory of each effect and output on the largest image the program opens, through
// the document as the program calls it. The image (a PNG file, 24-bit) is opened first; the
// operation then runs once; a thread samples the process's private bytes every 2 ms, and the
// peak above what the process held with the image open is the operation's own.
//
// Usage: qv_bench_largeimage FILE.png OPERATION...
//   OPERATION: open rotate flip sharpen soften gray equalize trim savepng savebmp copy print
//              (each runs on a freshly opened image), or any but open with 32 appended (on
//              the 32-bit image that an effect leaves)
// Output, one record a line:
//   op NAME MS PEAK_MIB_ABOVE_OPEN HELD_MIB_WITH_IMAGE_OPEN RESULT(ok | failed CODE)
#include <windows.h>
#include <ole2.h>
#include <psapi.h>
#include <wincodec.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include "capture/ImageStore.h"
#include "foundation/Exception.h"
#include "imaging/WIC.h"

namespace {

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // Wine fills in the page-file figure (the process's committed memory) but not the private one.
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

struct Sampler {
    std::atomic<bool> running{true};
    std::atomic<SIZE_T> peak{0};
    HANDLE thread = nullptr;

    static DWORD WINAPI Run(void* self)
    {
        Sampler* s = static_cast<Sampler*>(self);
        while (s->running) {
            const SIZE_T now = PrivateBytes();
            if (now > s->peak) {
                s->peak = now;
            }
            Sleep(2);
        }
        return 0;
    }
    void Start()
    {
        peak = PrivateBytes();
        running = true;
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    SIZE_T Stop()
    {
        running = false;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        const SIZE_T now = PrivateBytes();
        return now > peak ? now : SIZE_T(peak);
    }
};

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fwprintf(stderr, L"usage: qv_bench_largeimage FILE.png OPERATION...\n");
        return 2;
    }
    OleInitialize(nullptr);
    const wstring file(argv[1]);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const wstring out = wstring(temp) + L"qv_bench_largeimage.out";
    for (int i = 2; i < argc; ++i) {
        std::wstring name = argv[i];
        // NAME32: on the 32-bit image an effect leaves (a flip first, not measured), as every
        // effect after the first and every capture sees it.
        const bool wide = name.size() > 2 && name.compare(name.size() - 2, 2, L"32") == 0;
        if (wide) {
            name.resize(name.size() - 2);
        }
        std::function<void(ImageStore&)> op;
        if (name == L"open") op = [&](ImageStore& s) { s.LoadFile(file); };
        else if (name == L"rotate") op = [](ImageStore& s) { s.RotateRight(); };
        else if (name == L"flip") op = [](ImageStore& s) { s.FlipHorizontal(); };
        else if (name == L"sharpen") op = [](ImageStore& s) { s.Sharpen(); };
        else if (name == L"soften") op = [](ImageStore& s) { s.Soften(); };
        else if (name == L"gray") op = [](ImageStore& s) { s.MakeGrayScale(); };
        else if (name == L"equalize") op = [](ImageStore& s) { s.EqualizeColors(); };
        else if (name == L"trim") op = [](ImageStore& s) { s.Trim(false); s.Trim(true); };
        else if (name == L"savepng") op = [&](ImageStore& s) { s.SaveFile(out, GUID_ContainerFormatPng); };
        else if (name == L"savebmp") op = [&](ImageStore& s) { s.SaveFile(out, GUID_ContainerFormatBmp); };
        else if (name == L"copy") op = [](ImageStore& s) { s.CopyToClipboard(nullptr, nullptr); };
        else if (name == L"bmpstream") op = [](ImageStore& s) {
            const WIC::BitmapSource image(s.Compose(true, nullptr));
            image.EncodeBmpToStream()->Release();
        };
        else if (name == L"pngmemory") op = [](ImageStore& s) {
            const WIC::BitmapSource image(s.Compose(true, nullptr));
            WIC::EncodeToMemory(GUID_ContainerFormatPng, image)->Release();
        };
        else if (name == L"print") op = [](ImageStore& s) {
            XPS_RECT size;
            IStream* stream = s.EncodeForPrint(GUID_ContainerFormatPng, &size);
            stream->Release();
        };
        else {
            fwprintf(stderr, L"unknown operation %ls\n", name.c_str());
            return 2;
        }
        ImageStore store;
        const SIZE_T empty = PrivateBytes();
        if (name != L"open") {
            try {
                store.LoadFile(file);
                if (wide) {
                    store.FlipHorizontal();
                }
            } catch (const Exception& e) {
                printf("op %ls 0 0 0 failed-open %08lX\n", name.c_str(), static_cast<unsigned long>(e.code));
                continue;
            }
        }
        const SIZE_T held = PrivateBytes();
        Sampler sampler;
        sampler.Start();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        DWORD code = 0;
        try {
            op(store);
        } catch (const Exception& e) {
            code = e.code;
        }
        QueryPerformanceCounter(&end);
        const SIZE_T peak = sampler.Stop();
        char result[32] = "ok";
        if (code != 0) {
            snprintf(result, sizeof result, "failed %08lX", static_cast<unsigned long>(code));
        }
        printf("op %ls%ls %.0f %.0f %.0f %s\n", name.c_str(), wide ? L"32" : L"", Milliseconds(start, end),
               double(peak - held) / (1 << 20), double(held - empty) / (1 << 20), result);
        fflush(stdout);
    }
    DeleteFileW(out.c_str());
    OleUninitialize();
    return 0;
}
