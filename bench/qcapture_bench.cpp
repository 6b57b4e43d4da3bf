// Where a quick capture's time goes inside the process: the grab of the whole virtual screen
// (with its pixels read, as the encoder reads them), the PNG encode, and the file write.
// Prints one line per phase with the median of the runs in milliseconds.
#include <windows.h>
#include <wincodec.h>
#include <stdio.h>
#include <algorithm>
#include <vector>
#include "capture/ImageStore.h"
#include "foundation/Exception.h"
#include "imaging/WIC.h"

namespace {
double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int wmain(int argc, wchar_t** argv)
{
    int runs = argc > 1 ? _wtoi(argv[1]) : 7;
    const wchar_t* file = argc > 2 ? argv[2] : L"bench-shot.png";
    if (FAILED(OleInitialize(nullptr))) {
        return 2;
    }
    std::vector<double> grab, encode, write, save;
    try {
        for (int i = 0; i < runs; ++i) {
            ImageStore document;
            double t0 = Now();
            if (!document.Capture(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN))) {
                fprintf(stderr, "capture failed\n");
                return 1;
            }
            double t1 = Now();
            WIC::BitmapSource composed(document.Compose(true, nullptr));
            IStream* stream = WIC::EncodeToMemory(GUID_ContainerFormatPng, composed);
            double t2 = Now();
            HGLOBAL memory = nullptr;
            GetHGlobalFromStream(stream, &memory);
            STATSTG stat = {};
            stream->Stat(&stat, STATFLAG_NONAME);
            HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(handle, GlobalLock(memory), static_cast<DWORD>(stat.cbSize.QuadPart), &written, nullptr);
            GlobalUnlock(memory);
            CloseHandle(handle);
            double t3 = Now();
            stream->Release();
            document.SaveFile(file, GUID_ContainerFormatPng);
            double t4 = Now();
            grab.push_back(t1 - t0);
            encode.push_back(t2 - t1);
            write.push_back(t3 - t2);
            save.push_back(t4 - t3);
        }
    } catch (const Exception& error) {
        fprintf(stderr, "failed: 0x%08lx\n", static_cast<unsigned long>(error.code));
        return 1;
    }
    printf("screen %dx%d, %d runs, median ms\n", GetSystemMetrics(SM_CXVIRTUALSCREEN),
           GetSystemMetrics(SM_CYVIRTUALSCREEN), runs);
    printf("grab %.1f\ncompose+encode %.1f\nwrite %.1f\nsave-through-document %.1f\n", Median(grab), Median(encode),
           Median(write), Median(save));
    DeleteFileW(file);
    OleUninitialize();
    return 0;
}
