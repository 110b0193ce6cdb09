// Stands in for the Windows loader: the module's entry point is called with
// DLL_PROCESS_ATTACH when the shared library is loaded and DLL_PROCESS_DETACH when unloaded.
#include "platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

__attribute__((constructor)) void OnLoad() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }

__attribute__((destructor)) void OnUnload() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

}  // namespace
