#include <windows.h>

#include <string_view>

#include "tools/zgxhost/child/collected_debugger_output.h"
#include "tools/zgxhost/system/import_table.h"

namespace tolm::zgxhost {
namespace {

using DebugTextFn = void(WINAPI*)(LPCSTR);
using WideDebugTextFn = void(WINAPI*)(LPCWSTR);

DebugTextFn debugText;
WideDebugTextFn wideDebugText;

SRWLOCK collecting = SRWLOCK_INIT;
bool taken = false;
// Never destroyed: a module still loaded at process exit writes from its DllMain after this
// program's own destructors have run.
KeptDebuggerOutput& Collected() {
    static auto* output = new KeptDebuggerOutput;
    return *output;
}

// With a debugger attached, the system's call leaves the thread's last error as it was (only
// without one does it look for a debug-output viewer and set it), so this does too.
bool Collect(std::string text) {
    const DWORD lastError = GetLastError();
    AcquireSRWLockExclusive(&collecting);
    const bool collected = !taken;
    if (collected) Collected().Add(std::move(text));
    ReleaseSRWLockExclusive(&collecting);
    SetLastError(lastError);
    return collected;
}

void WINAPI CollectDebugText(LPCSTR text) {
    if (text == nullptr || !Collect(text)) debugText(text);
}

// The system turns wide texts into the ANSI code page before the debugger reads them.
std::string AnsiText(LPCWSTR text) {
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), bytes, nullptr, nullptr);
    ansi.pop_back();
    return ansi;
}

void WINAPI CollectWideDebugText(LPCWSTR text) {
    if (text == nullptr) {
        wideDebugText(text);
        return;
    }
    const DWORD lastError = GetLastError();
    std::string ansi = AnsiText(text);
    SetLastError(lastError);
    if (!Collect(std::move(ansi))) wideDebugText(text);
}

}  // namespace

bool CollectDebuggerOutput(const tools::ModuleLoader& module) {
    void* image = ImageHolding(reinterpret_cast<const void*>(module.createDriver));
    if (image == nullptr) return false;
    // Whichever of the two the module imports; each falls back to its own original.
    debugText = OutputDebugStringA;
    wideDebugText = OutputDebugStringW;
    const bool narrow = RedirectImport(image, kSystemLibraries, "OutputDebugStringA", debugText, &CollectDebugText);
    const bool wide =
        RedirectImport(image, kSystemLibraries, "OutputDebugStringW", wideDebugText, &CollectWideDebugText);
    return narrow || wide;
}

KeptDebuggerOutput TakeCollectedDebuggerOutput() {
    AcquireSRWLockExclusive(&collecting);
    taken = true;
    KeptDebuggerOutput output = std::move(Collected());
    ReleaseSRWLockExclusive(&collecting);
    return output;
}

}  // namespace tolm::zgxhost
