#include <windows.h>

// Placeholder entry point until the application object lands.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return 1;
}
