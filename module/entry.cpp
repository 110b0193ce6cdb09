// The module's entry point. On Windows the C run-time start-up code calls it once the
// run-time is set up at attach, and before tearing it down at detach; on Linux the
// stand-in's load hooks call it.
#include "platform/process_heap.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // The same handle every time, so a thread reading it meanwhile sees the right one.
    tolm::processHeap = GetProcessHeap();
    if (reason == DLL_PROCESS_DETACH) {
        // Nothing is counted or released: a driver still live at unload stays allocated.
        OutputDebugStringA("Tolm.dll: Leaks check\n");
    }
    // Never make a load fail.
    return TRUE;
}
