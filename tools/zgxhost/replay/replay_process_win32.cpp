/*
 * Starts this program again with CreateProcessW, waits for it up to the time limit, and reads from
 * its exit code whether it ended by itself or crashed. It also creates the temporary file for the
 * child's outcome.
 */
#include <windows.h>

#include <cstdio>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/child/command_line_quote.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/replay/replay_process.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

ProcessEnd RunReplayProcess(const std::vector<std::string>& arguments, int timeoutSeconds) {
    const std::string program = ProgramPath();
    // Windows passes one command line, not an array, so each part is quoted. The program comes
    // first because CreateProcessW gets no separate application name and takes it from here.
    std::string commandLine = QuotedArgument(program);
    for (const std::string& argument : arguments) commandLine += " " + QuotedArgument(argument);
    // Not const: CreateProcessW may write into this buffer.
    std::wstring wide = tools::Widen(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A crash ends the process with its exception code, without a dialog.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // The child inherits the error mode in force here, which is why it is set before and put back
    // straight after.
    const BOOL started =
        CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetErrorMode(previousMode);
    if (!started) {
        throw ToolError("cannot start the replay process " + program + " (error " + std::to_string(GetLastError()) +
                        ")");
    }
    CloseHandle(process.hThread);
    ProcessEnd end;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone, so this waits for its real end.
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        end.timedOut = true;
        return end;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // Codes from 0xC0000000 up are taken as exceptions: 0xC0000005 becomes "exception 0xc0000005",
    // while 3 is an exit status of 3.
    if (code >= 0xC0000000) {
        char text[32];
        std::snprintf(text, sizeof text, "exception 0x%08lx", static_cast<unsigned long>(code));
        end.crash = text;
    } else {
        end.exitStatus = static_cast<int>(code);
    }
    return end;
}

std::string TemporaryFilePath() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    // Given 0 as its number, GetTempFileNameW picks a free name and creates the file.
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"zgx", 0, path) == 0) {
        throw ToolError("cannot make a temporary file for the replay; set TMP to a writable folder");
    }
    return tools::Narrow(path);
}

}  // namespace tolm::zgxhost
