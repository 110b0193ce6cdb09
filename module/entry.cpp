// The module's entry point. On Windows the C run-time start-up code calls it once the
// run-time is set up at attach, and before tearing it down at detach; on Linux the
// stand-in's load hooks call it.
#include "collision/live_driver.h"
#include "driver/tracing_driver.h"
#include "platform/process_heap.h"
#include "trace/recording.h"
#include "trace/unload_summary.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // The same handle every time, so a thread reading it meanwhile sees the right one.
    tolm::processHeap = GetProcessHeap();
    if (reason == DLL_PROCESS_DETACH) {
        // Nothing is released: a driver still live at unload stays allocated. The tracing
        // build goes on to say what was called and what is still live.
        OutputDebugStringA("Tolm.dll: Leaks check\n");
        tolm::trace::WriteUnloadSummary(tolm::theDriver, sizeof(tolm::DriverOfThisBuild));
        tolm::trace::EndRecording();
    }
    // Never make a load fail.
    return TRUE;
}
