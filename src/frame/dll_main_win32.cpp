// The DLL's load and unload handler. The library holds nothing between calls,
// so there is nothing to set up or release for a process or a thread.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The loader looks the handler up by this name.
extern "C" BOOL WINAPI DllMain(  // NOLINT(readability-identifier-naming)
    HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
