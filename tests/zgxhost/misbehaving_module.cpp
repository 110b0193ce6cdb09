// A driver module that misbehaves as the environment variable TOLM_MISBEHAVE says, for the
// tests of what zgxhost does about it:
//   hang-load    never returns from loading (DllMain; natively a constructor);
//   crash-load   writes through a null pointer while loading;
//   crash-create writes through a null pointer in ZGX_CreateDriver;
//   hang-create  never returns from ZGX_CreateDriver;
//   hang-slot    hands out a driver whose every slot never returns;
//   exit-create  ends the process with status 4 in ZGX_CreateDriver;
//   breakpoint   executes a breakpoint instruction in ZGX_CreateDriver;
//   stop         stops its own process (SIGSTOP; native only);
//   fork         starts a process that keeps every inherited handle open for 20 s (native only);
//   stdout       writes a line to standard output;
//   flood        writes a line to the debugger output while loading, then in ZGX_CreateDriver one
//                in Latin-1 and 1,500 numbered ones, more than zgxhost keeps (Windows only).
// Apart from hang-slot, ZGX_CreateDriver gives no driver when it returns.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "module/exports.h"

namespace {

bool Misbehaves(const char* how) {
#if defined(_WIN32)
    // The C runtime may not be ready while the loader runs DllMain; the system is.
    char value[32] = {};
    const DWORD length = GetEnvironmentVariableA("TOLM_MISBEHAVE", value, sizeof value);
    return length > 0 && length < sizeof value && std::strcmp(value, how) == 0;
#else
    const char* value = std::getenv("TOLM_MISBEHAVE");
    return value != nullptr && std::strcmp(value, how) == 0;
#endif
}

[[noreturn]] void Hang() {
    for (;;) {
#if defined(_WIN32)
        Sleep(1000);
#else
        pause();
#endif
    }
}

int* volatile nowhere = nullptr;

void Load() {
    if (Misbehaves("hang-load")) Hang();
    if (Misbehaves("crash-load")) *nowhere = 1;
#if defined(_WIN32)
    if (Misbehaves("flood")) OutputDebugStringA("the module's debugger output while loading\n");
#endif
}

constexpr int kSlotCount = 178;
using Slot = void (*)();
Slot hangingTable[kSlotCount];
struct Driver {
    Slot* table;
} hangingDriver{hangingTable};

}  // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Load();
    return TRUE;
}
#else
__attribute__((constructor)) void OnLoad() { Load(); }
#endif

extern "C" tolm::DriverInterface* ZGX_CreateDriver() {
    if (Misbehaves("hang-create")) Hang();
    if (Misbehaves("hang-slot")) {
        for (Slot& slot : hangingTable) slot = Hang;
        return reinterpret_cast<tolm::DriverInterface*>(&hangingDriver);
    }
    if (Misbehaves("exit-create")) {
#if defined(_WIN32)
        ExitProcess(4);
#else
        std::exit(4);
#endif
    }
    if (Misbehaves("crash-create")) *nowhere = 1;
    if (Misbehaves("breakpoint")) __asm__ volatile("int3");
    if (Misbehaves("stdout")) {
        std::printf("the module's own words on standard output\n");
        std::fflush(stdout);
    }
#if defined(_WIN32)
    if (Misbehaves("flood")) {
        OutputDebugStringA("caf\xe9, in the module's own code page\n");
        for (int i = 1; i <= 1500; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "the module's debugger output, line %d\n", i);
            OutputDebugStringA(line);
        }
    }
#else
    if (Misbehaves("stop")) raise(SIGSTOP);
    if (Misbehaves("fork") && fork() == 0) {
        sleep(20);
        _exit(0);
    }
#endif
    return nullptr;
}

extern "C" void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable) { *driverVariable = nullptr; }
