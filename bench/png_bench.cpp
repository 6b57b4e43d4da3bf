// Times the program's PNG writer on pictures given as files: each is decoded once and held as
// a capture is (32bppPBGRA in memory); every run then converts it to 24bppBGR and writes it
// into memory, as a save does. One line per picture: the median and the fastest run in
// milliseconds and the file's bytes. With an output folder, the last file written for each
// picture is saved there under the picture's own name, to be compared with the original.
//
//   png_bench.exe RUNS OUTDIR|- FILE...
#include <windows.h>
#include <ole2.h>
#include <wincodec.h>
#include <stdio.h>
#include <algorithm>
#include <vector>
#include <wrl/client.h>
#include "bench/BenchClock.h"
#include "foundation/Exception.h"
#include "imaging/ComAttach.h"
#include "imaging/PngWriter.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {
void Save(IStream* stream, const wstring& name)
{
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    const void* data = GlobalLock(memory);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, data, DWORD(stat.cbSize.QuadPart), &written, nullptr);
        CloseHandle(file);
    }
    GlobalUnlock(memory);
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: png_bench.exe RUNS OUTDIR|- FILE...\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    const wstring folder(argv[2]);
    if (FAILED(OleInitialize(nullptr))) {
        return 2;
    }
    try {
        for (int f = 3; f < argc; ++f) {
            const wstring name(argv[f]);
            ComPtr<IWICBitmapFrameDecode> frame;
            AttachNew(frame, WIC::DecodeFirstFrame(name));
            ComPtr<IWICFormatConverter> working;
            AttachNew(working, WIC::CreateFormatConverter(frame.Get(), GUID_WICPixelFormat32bppPBGRA));
            WIC::BitmapSource held(WIC::CreateBitmapCopy(working.Get()));
            std::vector<double> times;
            ULONGLONG bytes = 0;
            ComPtr<IStream> last;
            for (int i = 0; i < runs; ++i) {
                ComPtr<IStream> stream;
                if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
                    return 2;
                }
                const double t0 = Now();
                WIC::BitmapSource converted(WIC::ConvertPixelFormat(held, GUID_WICPixelFormat24bppBGR));
                ComPtr<IWICBitmapSource> source;
                AttachNew(source, converted.QuerySource());
                PngWriter::Write(source.Get(), stream.Get());
                times.push_back(Now() - t0);
                STATSTG stat = {};
                stream->Stat(&stat, STATFLAG_NONAME);
                bytes = stat.cbSize.QuadPart;
                last = stream;
            }
            std::vector<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            const wchar_t* base = name.c_str();
            for (const wchar_t* p = base; *p != 0; ++p) {
                if (*p == L'\\' || *p == L'/') {
                    base = p + 1;
                }
            }
            printf("%ls %.1f %.1f %llu\n", base, sorted[sorted.size() / 2], sorted.front(), bytes);
            if (folder != L"-") {
                Save(last.Get(), folder + L"\\" + base);
            }
        }
    } catch (const Exception& error) {
        fprintf(stderr, "failed: 0x%08lx\n", static_cast<unsigned long>(error.code));
        return 1;
    }
    OleUninitialize();
    return 0;
}
