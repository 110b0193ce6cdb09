#include <windows.h>

#include "tools/debugger_session/exception_description.h"
#include "tools/zgxhost/session/load_crash_watch.h"

namespace tolm::zgxhost {
namespace {

// One load at a time, on the session's one thread.
std::optional<std::string> seen;
void* handler = nullptr;

bool IsFault(DWORD code) {
    // Errors, not the warnings and notes (debugger output) that pass through handlers too.
    return code == EXCEPTION_BREAKPOINT || (code & 0xC0000000u) == 0xC0000000u;
}

// First in line, before the loader's own handler takes the fault; it then goes on as before.
LONG WINAPI NoteFault(EXCEPTION_POINTERS* exception) {
    if (!seen && IsFault(exception->ExceptionRecord->ExceptionCode)) {
        seen = tools::DescribeException(GetCurrentProcess(), *exception->ExceptionRecord);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

LoadCrashWatch::LoadCrashWatch() {
    seen.reset();
    handler = AddVectoredExceptionHandler(1, NoteFault);
}

LoadCrashWatch::~LoadCrashWatch() {
    if (handler != nullptr) RemoveVectoredExceptionHandler(handler);
    handler = nullptr;
}

std::optional<std::string> LoadCrashWatch::Crash() const { return seen; }

}  // namespace tolm::zgxhost
