#include <windows.h>

#include <cstdio>
#include <string_view>

#include "tools/debugger_session/debugger_session.h"
#include "tools/debugger_session/exception_description.h"
#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/child/collected_debugger_output.h"
#include "tools/zgxhost/child/command_line_quote.h"
#include "tools/zgxhost/child/debugger_output.h"
#include "tools/zgxhost/child/progress.h"
#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/child/step_time_limit.h"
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
constexpr const char* kFinished = "finished";
constexpr const char* kCollecting = "collecting";
// The report carries the texts that the session process collected itself to the parent, which
// takes them out again.
constexpr const char* kCollectedKey = "collectedDebuggerOutput";

// Asked to print the debugger output on the terminal (WINEDEBUG=+debugstr, as for an engine),
// Wine sees only what goes through its own OutputDebugStringA: then nothing is collected.
bool WineShowsDebuggerOutput() {
    char value[512] = {};
    const DWORD length = GetEnvironmentVariableA("WINEDEBUG", value, sizeof value);
    if (length == 0 || length >= sizeof value) return false;
    bool shown = false;
    std::string_view items(value, length);
    while (!items.empty()) {
        const std::size_t comma = items.find(',');
        std::string_view item = items.substr(0, comma);
        items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
        // "[class]+channel" or "[class]-channel"; a bare channel is turned on.
        const std::size_t sign = item.find_first_of("+-");
        const bool on = sign == std::string_view::npos || item[sign] == '+';
        const std::string_view channel = sign == std::string_view::npos ? item : item.substr(sign + 1);
        if (channel == "debugstr" || channel == "all") shown = on;
    }
    return shown;
}

class DebuggerSteps final : public StepObserver {
public:
    explicit DebuggerSteps(std::string marker) : marker_(std::move(marker)) {}
    void Enter(Step step) override {
        crashStep = static_cast<LONG>(step);
        OutputDebugStringA((marker_ + std::string(IdOf(step))).c_str());
    }
    void ModuleLoaded(const tools::ModuleLoader& module) override {
        if (!WineShowsDebuggerOutput() && CollectDebuggerOutput(module)) {
            OutputDebugStringA((marker_ + kCollecting).c_str());
        }
    }
    // The outcome is left: an exit code from here on is the session's own.
    void Finished() { OutputDebugStringA((marker_ + kFinished).c_str()); }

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

SessionResult RunSessionProcess(const SessionOptions& options, std::chrono::seconds stepTimeLimit) {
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
    // Each route keeps the order in which the module wrote; between them, what it wrote while
    // loading comes first, then what the session process collected from its imports, then what
    // reached the debugger by another route once collecting had begun.
    KeptDebuggerOutput beforeCollecting;
    KeptDebuggerOutput besideCollecting;
    bool collecting = false;
    tools::DebuggedRun run;
    {
        Progress progress(stderr);
        StepTimeLimit limit(stepTimeLimit);
        tools::DebugWatch watch;
        watch.onDebugString = [&](const std::string& text) {
            if (text.rfind(marker, 0) != 0) {
                (collecting ? besideCollecting : beforeCollecting).Add(text);
                return;
            }
            const std::string said = text.substr(marker.size());
            if (said == kCollecting) {
                collecting = true;
                return;
            }
            if (said == kFinished) {
                end.finished = true;
                return;
            }
            end.lastStep = StepWithId(said);
            if (end.lastStep) {
                progress.Enter(*end.lastStep);
                limit.Enter(*end.lastStep);
            }
        };
        watch.onIdle = [&] { progress.Tick(); };
        watch.stopNow = [&] {
            if (!limit.Exceeded()) return false;
            end.overTime = limit.Words();
            return true;
        };
        watch.outputToErrorStream = true;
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
    if (!result.report) return result;
    KeptDebuggerOutput moduleOutput = std::move(beforeCollecting);
    if (result.report->contains(kCollectedKey)) {
        moduleOutput.Append(KeptDebuggerOutput::FromDocument((*result.report)[kCollectedKey]));
        result.report->erase(kCollectedKey);
    }
    moduleOutput.Append(besideCollecting);
    *result.report = WithDebuggerOutput(*result.report, moduleOutput.Texts());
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
    const int status = RunSessionChild(OptionsFromDocument(*document), path, steps, [](Report& report) {
        report[kCollectedKey] = TakeCollectedDebuggerOutput().Document();
    });
    steps.Finished();
    return status;
}

}  // namespace tolm::zgxhost
