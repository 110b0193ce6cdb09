#include <windows.h>

#include <cstdio>
#include <string_view>

#include "tools/debugger_session/exception_description.h"
#include "tools/zgxhost/child/collected_debugger_output.h"
#include "tools/zgxhost/child/debugger_output.h"
#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

volatile LONG crashStep = -1;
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

// The step goes to the parent, and to the crash line of a session run by hand.
class ChannelSteps final : public StepObserver {
public:
    explicit ChannelSteps(ChannelWords* words) : words_(words) {}
    void Enter(Step step) override {
        crashStep = static_cast<LONG>(step);
        if (words_ != nullptr) words_->unit.store(UnitOf(step), std::memory_order_release);
    }
    void ModuleLoaded(const tools::ModuleLoader& module) override {
        if (!WineShowsDebuggerOutput() && CollectDebuggerOutput(module) && words_ != nullptr) {
            words_->collecting.store(1, std::memory_order_release);
        }
    }

private:
    ChannelWords* words_;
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

}  // namespace

SessionResult RunSessionProcess(const SessionOptions& options, std::chrono::seconds stepTimeLimit) {
    // Each route keeps the order in which the module wrote; between them, what it wrote while
    // loading comes first, then what the session process collected from its imports, then what
    // reached the debugger by another route once collecting had begun.
    KeptDebuggerOutput beforeCollecting;
    KeptDebuggerOutput besideCollecting;
    return RunSessionChildProcess(
        OptionsDocument(options), stepTimeLimit,
        [&](const std::string& text, bool collecting) { (collecting ? besideCollecting : beforeCollecting).Add(text); },
        [&](SessionResult& result) {
            KeptDebuggerOutput moduleOutput = std::move(beforeCollecting);
            if (result.report->contains(kCollectedKey)) {
                moduleOutput.Append(KeptDebuggerOutput::FromDocument((*result.report)[kCollectedKey]));
                result.report->erase(kCollectedKey);
            }
            moduleOutput.Append(besideCollecting);
            *result.report = WithDebuggerOutput(*result.report, moduleOutput.Texts());
        });
}

int RunSessionFile(const std::string& path, const std::optional<std::string>& channelPath) {
    std::optional<ChildChannel> channel;
    // Run by hand, without this program as its debugger, a crashing session still says where.
    if (channelPath) {
        channel.emplace(ChildChannel::Open(*channelPath));
    } else {
        SetUnhandledExceptionFilter(OnUnhandledException);
    }
    ChannelWords* words = channel ? &channel->Words() : nullptr;
    const std::optional<Report> document = ReadDocument(path);
    if (!document) {
        std::fprintf(stderr, "zgxhost: error: cannot read the session's options from '%s'\n", path.c_str());
        return kToolFailed;
    }
    ChannelSteps steps(words);
    const int status = RunSessionChild(OptionsFromDocument(*document), path, steps, [](Report& report) {
        report[kCollectedKey] = TakeCollectedDebuggerOutput().Document();
    });
    if (words != nullptr) words->finished.store(1, std::memory_order_release);
    return status;
}

}  // namespace tolm::zgxhost
