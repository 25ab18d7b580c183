// The DLL's load and unload handler. The library holds nothing between calls,
// so there is nothing to set up or release for a process or a thread.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
