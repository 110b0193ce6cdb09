#include <cstdio>

#include "platform/linux/standin_control.h"
#include "tools/zgxhost/child/crash_handler.h"
#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

// The step goes to the parent, and to the crash line of a session run by hand.
class ChannelSteps final : public StepObserver {
public:
    explicit ChannelSteps(ChannelWords* words) : words_(words) {}
    void Enter(Step step) override {
        NoteCrashStep(step);
        if (words_ != nullptr) words_->unit.store(UnitOf(step), std::memory_order_release);
    }

private:
    ChannelWords* words_;
};

// The module's debugger output is kept by this process's stand-in.
void AddDebuggerOutput(Report& report) { report = WithDebuggerOutput(report, {StandInDebugOutput()}); }

}  // namespace

SessionResult RunSessionProcess(const SessionOptions& options, std::chrono::seconds stepTimeLimit) {
    return RunSessionChildProcess(OptionsDocument(options), stepTimeLimit, {}, [](SessionResult&) {});
}

int RunSessionFile(const std::string& path, const std::optional<std::string>& channelPath) {
    std::optional<ChildChannel> channel;
    if (channelPath) channel.emplace(ChildChannel::Open(*channelPath));
    ChannelWords* words = channel ? &channel->Words() : nullptr;
    InstallCrashHandler(words);
    const std::optional<Report> document = ReadDocument(path);
    if (!document) {
        std::fprintf(stderr, "zgxhost: error: cannot read the session's options from '%s'\n", path.c_str());
        return kToolFailed;
    }
    ChannelSteps steps(words);
    StandInClearDebugOutput();
    const int status = RunSessionChild(OptionsFromDocument(*document), path, steps, AddDebuggerOutput);
    if (words != nullptr) words->finished.store(1, std::memory_order_release);
    return status;
}

}  // namespace tolm::zgxhost
