// The floors of every start of a Wine program, built with the program's toolchain and link
// options as window-less GUI exes that end at once:
//   empty_program    loads only what any such exe loads;
//   user32_program   also loads user32, as every run of the program that captures or shows a
//                    window does (a run that only prints a message loads it no more).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
#ifdef QV_LOADS_USER32
    wchar_t text[16];
    LoadStringW(instance, 1, text, 16);
    CharNextW(L"x");
#else
    (void)instance;
#endif
    return 0;
}
