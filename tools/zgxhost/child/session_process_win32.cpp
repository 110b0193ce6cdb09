#include <windows.h>

#include <cstdio>

#include "tools/debugger_session/debugger_session.h"
#include "tools/debugger_session/exception_description.h"
#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/child/command_line_quote.h"
#include "tools/zgxhost/child/progress.h"
#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

using tools::Narrow;
using tools::Widen;

// The session process names its steps in the debugger output, behind a marker of this run
// that no module's text carries; the parent takes those lines out of the module's output.
std::string StepMarker() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    char marker[64];
    std::snprintf(marker, sizeof marker, "zgxhost-step-%lu-%llx: ", GetCurrentProcessId(),
                  static_cast<unsigned long long>(now.QuadPart));
    return marker;
}

volatile LONG crashStep = -1;

class DebuggerSteps final : public StepObserver {
public:
    explicit DebuggerSteps(std::string marker) : marker_(std::move(marker)) {}
    void Enter(Step step) override {
        crashStep = static_cast<LONG>(step);
        OutputDebugStringA((marker_ + std::string(IdOf(step))).c_str());
    }

private:
    std::string marker_;
};

// Run by hand, without this program as its debugger, a crashing session still says where.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    std::string line = "zgxhost: error: the module crashed the session";
    if (crashStep >= 0) line += " while " + std::string(DoingOf(static_cast<Step>(crashStep)));
    line += ": " + tools::DescribeException(GetCurrentProcess(), *exception->ExceptionRecord) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), kModuleCrashed);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string TemporarySessionPath() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"zgx", 0, path) == 0) {
        throw ToolError("cannot make a temporary file for the session in '" + Narrow(folder) + "' (Windows error " +
                        std::to_string(GetLastError()) + "); set TMP to a writable folder");
    }
    return Narrow(path);
}

}  // namespace

SessionResult RunSessionProcess(const SessionOptions& options) {
    const std::string sessionPath = TemporarySessionPath();
    const std::string marker = StepMarker();
    Report request = OptionsDocument(options);
    request["stepMarker"] = marker;
    try {
        WriteDocument(sessionPath, request);
    } catch (...) {
        DeleteFileW(Widen(sessionPath).c_str());
        throw;
    }
    const std::string commandLine = QuotedArgument(ProgramPath()) + " --session-file " + QuotedArgument(sessionPath);

    SessionEnd end;
    std::vector<std::string> moduleOutput;
    tools::DebuggedRun run;
    {
        Progress progress(stderr);
        tools::DebugWatch watch;
        watch.onDebugString = [&](const std::string& text) {
            if (text.rfind(marker, 0) != 0) {
                moduleOutput.push_back(text);
                return;
            }
            end.lastStep = StepWithId(text.substr(marker.size()));
            if (end.lastStep) progress.Enter(*end.lastStep);
        };
        watch.onIdle = [&] { progress.Tick(); };
        std::fflush(stdout);
        std::fflush(stderr);
        run = tools::RunUnderDebugger(commandLine, watch);
    }
    if (!run.started) {
        const DWORD error = GetLastError();
        DeleteFileW(Widen(sessionPath).c_str());
        throw ToolError("cannot start the session process " + ProgramPath() + " (Windows error " +
                        std::to_string(error) + ")");
    }
    end.crash = run.crash;
    end.exitStatus = static_cast<int>(run.exitCode);
    SessionResult result = ResultOf(end, sessionPath);
    DeleteFileW(Widen(sessionPath).c_str());
    if (result.report) *result.report = WithDebuggerOutput(*result.report, moduleOutput);
    return result;
}

int RunSessionFile(const std::string& path) {
    SetUnhandledExceptionFilter(OnUnhandledException);
    const std::optional<Report> document = ReadDocument(path);
    if (!document || !document->contains("stepMarker")) {
        std::fprintf(stderr, "zgxhost: error: cannot read the session's options from '%s'\n", path.c_str());
        return kToolFailed;
    }
    DebuggerSteps steps((*document)["stepMarker"].get<std::string>());
    return RunSessionChild(OptionsFromDocument(*document), path, steps, [](Report&) {});
}

}  // namespace tolm::zgxhost
