/*
 * Runs a command line as a child process with this thread as its debugger, and reports how it
 * went. A loop takes one debug event at a time, acts on it while the child is halted, then lets
 * the child continue, until the exit event supplies the exit code. Debug strings go to the watch's
 * callback or pile up in the result, and the stop callback is polled between events.
 */
#include "tools/debugger_session/debugger_session.h"

#include <windows.h>

#include "tools/debugger_session/exception_description.h"
#include "tools/wide_text/wide_text.h"

namespace tolm::tools {
namespace {

// Longest wait for an event before the idle callback runs and a stop request is looked for.
constexpr DWORD kIdleMilliseconds = 250;

// The text lies in the child's memory, so it has to be copied before the event is continued. A
// Unicode string or a failed read yields an empty string, which the caller still delivers.
std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T read = 0;
    if (info.fUnicode || !ReadProcessMemory(process, info.lpDebugStringData, text.data(), text.size(), &read)) {
        return {};
    }
    text.resize(read);
    // The length counts the terminating zero.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

DebuggedRun RunUnderDebugger(const std::string& commandLine, const DebugWatch& watch) {
    DebuggedRun run;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into its command line buffer, so it gets a writable copy.
    std::wstring mutableCommandLine = Widen(commandLine);
    // The child writes to our own standard handles.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(watch.outputToErrorStream ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // Handle inheritance must be on for the standard handles above to work in the child. Processes
    // that the child starts itself are not debugged.
    if (!CreateProcessW(nullptr, mutableCommandLine.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &startup, &child)) {
        return run;
    }
    run.started = true;
    bool stopped = false;
    // Termination is only requested here; the loop keeps running until the exit event arrives,
    // normally with code 1. Once stopped is set, the callback is not asked again.
    const auto stopWhenAsked = [&] {
        if (stopped || !watch.stopNow || !watch.stopNow()) return;
        stopped = true;
        TerminateProcess(child.hProcess, 1);
    };
    bool initialBreakpointSeen = false;
    for (bool running = true; running;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, kIdleMilliseconds)) {
            // A timeout just means a quiet child. Any other failure ends the loop without an exit
            // code having been recorded.
            if (GetLastError() != ERROR_SEM_TIMEOUT) break;
            if (watch.onIdle) watch.onIdle();
            stopWhenAsked();
            continue;
        }
        DWORD continuation = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case OUTPUT_DEBUG_STRING_EVENT:
                if (watch.onDebugString) {
                    watch.onDebugString(ReadDebugString(child.hProcess, event.u.DebugString));
                } else {
                    run.debugStrings.push_back(ReadDebugString(child.hProcess, event.u.DebugString));
                }
                break;
            case CREATE_PROCESS_DEBUG_EVENT:
                // The debugger owns the file handle that comes with this event and with each DLL
                // load, so leaving it open would leak one per module.
                if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT: {
                const EXCEPTION_DEBUG_INFO& exception = event.u.Exception;
                // The loader's initial breakpoint is the debugger's; anything else, a later
                // breakpoint too, is the child's own, and only the second chance, after its
                // handlers declined, ends it.
                const bool initialBreakpoint = !initialBreakpointSeen &&
                                               exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT &&
                                               exception.dwFirstChance;
                if (initialBreakpoint) {
                    initialBreakpointSeen = true;
                } else {
                    // Passing the exception on lets the child's own handlers run. DBG_CONTINUE
                    // would mark it as handled, and they would never see it.
                    continuation = DBG_EXCEPTION_NOT_HANDLED;
                }
                // An access violation nobody handles comes twice: the first chance is passed on,
                // the second is described here, while the child is still halted and its memory
                // readable. The first crash recorded is kept.
                if (!exception.dwFirstChance && !run.crash) {
                    run.crash = DescribeException(child.hProcess, exception.ExceptionRecord);
                }
                break;
            }
            case EXIT_PROCESS_DEBUG_EVENT:
                run.exitCode = event.u.ExitProcess.dwExitCode;
                running = false;
                break;
            default: break;
        }
        // The child's threads stay frozen until this call, so every event has to reach it.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
        // Asking here too means a child that sends events too fast for the wait to time out can
        // still be stopped.
        if (running) stopWhenAsked();
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return run;
}

}  // namespace tolm::tools
