// A tiny host, run under a debugger by the tests: it loads the module and leaves it in the
// way its argument names, so the test can see what reaches the debugger output.
//   free        make and delete the driver, then FreeLibrary
//   live-exit   make the driver and exit without deleting it or unloading the module
//   entry       call the module's entry point directly for thread attach and detach,
//               process detach and process attach, then FreeLibrary; the exit code has bit
//               (reason) set for each reason that answered 1
#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "module/exports.h"

namespace {

using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

EntryPoint EntryPointOf(HMODULE module) {
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return reinterpret_cast<EntryPoint>(const_cast<unsigned char*>(base) + nt->OptionalHeader.AddressOfEntryPoint);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 100;
    HMODULE module = LoadLibraryA("tolm.dll");
    if (module == nullptr) return 101;
    auto create =
        reinterpret_cast<ZGX_CreateDriverFn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))));
    auto destroy =
        reinterpret_cast<ZGX_DeleteDriverFn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2))));
    if (create == nullptr || destroy == nullptr) return 102;

    if (std::strcmp(argv[1], "free") == 0) {
        tolm::DriverInterface* driver = create();
        destroy(&driver);
        FreeLibrary(module);
        return 0;
    }
    if (std::strcmp(argv[1], "live-exit") == 0) {
        return create() != nullptr ? 0 : 103;
    }
    if (std::strcmp(argv[1], "entry") == 0) {
        EntryPoint entry = EntryPointOf(module);
        int answeredOne = 0;
        for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH, DLL_PROCESS_ATTACH}) {
            if (entry(module, reason, nullptr) == TRUE) answeredOne |= 1 << reason;
        }
        FreeLibrary(module);
        return answeredOne;
    }
    return 104;
}
