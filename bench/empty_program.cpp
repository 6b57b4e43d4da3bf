// The floor of every start of a Wine program: built with the program's toolchain and link
// options as a window-less GUI exe, it loads only what any such exe loads and ends at once.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return 0;
}
