#include "tools/zgxhost/replay/replay.h"

#include <cstdio>
#include <vector>

#include "host/recording_format.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/recording/value_text.h"
#include "tools/zgxhost/replay/comparison.h"
#include "tools/zgxhost/replay/difference_report.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/replay/replay_checks.h"
#include "tools/zgxhost/replay/replay_child.h"
#include "tools/zgxhost/replay/replay_process.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

struct ModuleReplay {
    std::vector<ObservedCall> calls;
    std::optional<ReplayCrash> crash;
    std::vector<std::string> notes;  // what of the module's environment could not be watched
};

// Replays on one module in a process of its own and reads back what it saw.
ModuleReplay ReplayOn(const Recording& recording, const ReplayOptions& options, const std::string& modulePath) {
    const ReplayProcessEnd end = RunReplayProcess(recording, options.recordingPath, modulePath, options.callTimeout);
    ModuleReplay replay;
    replay.crash = end.crash;
    const std::string& outcome = end.outcome;
    for (std::size_t at = 0; at < outcome.size();) {
        std::size_t newline = outcome.find('\n', at);
        if (newline == std::string::npos) break;  // a line cut by a crash
        const std::string text = outcome.substr(at, newline - at);
        at = newline + 1;
        const Report line = Report::parse(text, nullptr, false);
        if (line.is_discarded()) break;
        if (line.contains("moduleError")) throw InputError(line["moduleError"].get<std::string>());
        if (line.contains("loadCrash")) {
            replay.crash = ReplayCrash{0, kLoadingSlot, "crashed: " + line["loadCrash"].get<std::string>()};
            return replay;
        }
        if (line.contains("error")) throw ChildFailure(line["error"]);
        if (line.contains("notes")) {
            for (const Report& note : line["notes"])
                replay.notes.push_back(modulePath + ": " + note.get<std::string>());
            continue;
        }
        if (line.contains("finished")) return replay;
        replay.calls.push_back(ObservationFromDocument(line));
    }
    if (!replay.crash) throw ToolError("the replay process on " + modulePath + " left no whole outcome");
    return replay;
}

// Whose values a difference sets side by side: the recording's and the module's, or with
// --against each module's, named by its file.
struct Sides {
    std::string recorded;
    std::string got;
};

Sides SidesOf(const ReplayOptions& options) {
    if (options.againstPath) return {options.modulePath, *options.againstPath};
    return {options.recordingPath, options.modulePath};
}

void PrintDifference(const Difference& difference, const char* indent, const ReplayOptions& options) {
    const Sides sides = SidesOf(options);
    // The words for the recording's side stay "recorded ..., got ...": the module is named once below.
    const std::string recorded = options.againstPath ? sides.recorded : "recorded";
    const std::string got = options.againstPath ? sides.got : "got";
    PrintNamedDifference(difference, indent, recorded, got);
}

// The calls of a recording that a replay makes or compares, each under its own number: the
// host's, and those that the module made itself inside one of them, which the host's call
// makes again. A call of the module's own counts with the host's call that it was made in.
struct CallCount {
    std::size_t calls = 0;
    std::size_t modulesOwn = 0;  // of them, made by the module inside another call
    std::size_t unended = 0;     // made inside a host's call that the recording does not hold
};

CallCount CountCalls(const Recording& recording, std::size_t hostCallsReplayed, const CallRange& range) {
    CallCount count;
    std::size_t hostCalls = 0;
    std::size_t inside = 0;  // the module's own calls in the range since the last host's call
    for (const RecordedCall& call : recording.calls) {
        const bool held = range.Holds(call.sequence);
        if (call.depth != 0) {
            inside += held;
            continue;
        }
        if (hostCalls++ < hostCallsReplayed) {
            count.calls += inside + held;
            count.modulesOwn += inside;
        }
        inside = 0;
    }
    count.unended = inside;
    return count;
}

// --calls names calls that the recording holds, and begins and ends at the host's calls: a
// call that the module made itself is replayed only inside the host's call around it.
void CheckCallsInRecording(const Recording& recording, const ReplayOptions& options) {
    const CallRange& range = options.calls;
    if (range.text.empty()) return;
    const std::string named = "--calls '" + range.text + "': ";
    const auto find = [&](std::uint32_t sequence) -> const RecordedCall* {
        for (const RecordedCall& call : recording.calls) {
            if (call.sequence == sequence) return &call;
        }
        return nullptr;
    };
    const bool open = range.to == CallRange{}.to;
    const RecordedCall* first = find(range.from);
    const RecordedCall* last = open ? nullptr : find(range.to);
    if (!first || (!open && !last)) {
        throw InputError(named + "the recording '" + options.recordingPath + "' holds " +
                         (recording.calls.empty() ? std::string("no calls")
                                                  : "calls " + std::to_string(recording.calls.front().sequence) +
                                                        " to " + std::to_string(recording.calls.back().sequence)) +
                         "; give calls that it holds (zgxhost dump lists them)");
    }
    for (const RecordedCall* end : {first, last}) {
        if (!end || end->depth == 0) continue;
        throw InputError(named + "call " + std::to_string(end->sequence) +
                         " is one that the module made itself, inside the host's call after it; begin and end the "
                         "range at the host's calls (zgxhost dump marks the module's own)");
    }
}

class Verdict {
public:
    explicit Verdict(const ReplayOptions& options) : options_(options) {
        document_ = {{"schemaVersion", 1},
                     {"tool", {{"name", "zgxhost replay"}, {"version", TOLM_VERSION}}},
                     {"recording", options.recordingPath},
                     {"module", options.modulePath},
                     {"against", options.againstPath ? Report(*options.againstPath) : Report(nullptr)},
                     {"recordedFrom", SidesOf(options).recorded},
                     {"gotFrom", SidesOf(options).got}};
    }

    int Fail(int status, const std::string& message, std::optional<std::uint64_t> offset = {}) {
        document_["status"] = status;
        document_["error"] = {{"message", message}, {"byteOffset", offset ? Report(*offset) : Report(nullptr)}};
        if (options_.json) {
            Print();
        } else {
            std::fprintf(stderr, "zgxhost: error: %s\n", message.c_str());
        }
        return status;
    }

    int Done(const Recording& recording, std::size_t hostCallsReplayed, const std::vector<Difference>& differences,
             const std::optional<ReplayCrash>& crash, const std::string& crashedModule,
             const std::vector<std::string>& notes) {
        const int status = crash ? kModuleCrashed : differences.empty() ? kChecksHeld : kCheckFailed;
        const CallCount compared = CountCalls(recording, hostCallsReplayed, options_.calls);
        document_["status"] = status;
        document_["recordingVersion"] = recording.moduleVersion;
        document_["recordingComplete"] = recording.ended;
        document_["recordingCutAt"] = recording.cutAt ? Report(*recording.cutAt) : Report(nullptr);
        document_["callsReplayed"] = compared.calls;
        Report list = Report::array();
        for (const Difference& difference : differences) list.push_back(DifferenceDocument(difference));
        document_["differences"] = list;
        document_["crash"] =
            crash
                ? Report({{"module", crashedModule}, {"call", crash->call}, {"slot", crash->slot}, {"how", crash->how}})
                : Report(nullptr);
        document_["notes"] = notes;
        document_["error"] = nullptr;
        if (options_.json) {
            Print();
            return status;
        }
        for (const Difference& difference : differences) PrintDifference(difference, "", options_);
        if (recording.cutAt || !recording.ended) {
            // What the recording holds, in the same count as the verdict's last line.
            const CallCount held = CountCalls(recording, HostCalls(recording).size(), CallRange{});
            if (recording.cutAt) {
                std::printf("the recording is cut short at byte offset %llu (the host crashed or was killed), after %zu "
                            "whole calls",
                            static_cast<unsigned long long>(*recording.cutAt), held.calls);
            } else {
                std::printf("the recording has no end record (the host did not unload the module): it holds %zu calls",
                            held.calls);
            }
            if (held.unended != 0) {
                std::printf(", and %zu that the module made inside a call that never ended, not replayed", held.unended);
            }
            std::printf("\n");
        }
        for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
        if (crash && crash->call == 0) {
            std::printf("the module %s %s while loading the module\n", crashedModule.c_str(), crash->how.c_str());
        } else if (crash) {
            std::printf("the module %s %s in call %u %s\n", crashedModule.c_str(), crash->how.c_str(), crash->call,
                        crash->slot.c_str());
        }
        std::string summary = std::to_string(compared.calls) + (options_.calls.text.empty()
                                                                    ? " calls replayed"
                                                                    : " calls compared (--calls " + options_.calls.text + ")");
        if (compared.modulesOwn != 0) {
            summary += ", " + std::to_string(compared.modulesOwn) + " of them made by the module itself inside another";
        }
        if (differences.empty()) {
            summary += ", no difference";
        } else {
            summary += ", " + std::to_string(differences.size()) + (differences.size() == 1 ? " difference" : " differences");
        }
        std::printf("%s\n", summary.c_str());
        return status;
    }

private:
    void Print() { std::printf("%s\n", document_.dump(2, ' ', false, Report::error_handler_t::replace).c_str()); }

    const ReplayOptions& options_;
    Report document_;
};

}  // namespace

int RunReplay(const ReplayOptions& options) {
    Verdict verdict(options);
    try {
        const Recording recording = ReadRecordingFile(options.recordingPath);
        if (recording.slotListHash != recording::SlotListHash()) {
            return verdict.Fail(kBadInput,
                                "recording '" + options.recordingPath +
                                    "' was made against other slot lists (a tolm of another interface); replay it "
                                    "with the zgxhost of the release that recorded it",
                                20);
        }
        CheckReplayable(recording);
        CheckCallsInRecording(recording, options);
        const ModuleReplay first = ReplayOn(recording, options, options.modulePath);
        std::optional<ReplayCrash> crash = first.crash;
        std::string crashedModule = options.modulePath;
        std::vector<Difference> differences;
        std::vector<std::string> notes = first.notes;
        std::size_t replayed = first.calls.size();
        if (options.againstPath) {
            const ModuleReplay second = ReplayOn(recording, options, *options.againstPath);
            if (!crash && second.crash) {
                crash = second.crash;
                crashedModule = *options.againstPath;
            }
            replayed = std::min(replayed, second.calls.size());
            notes.insert(notes.end(), second.notes.begin(), second.notes.end());
            differences = CompareReplays(recording, first.calls, &second.calls, options.calls);
        } else {
            differences = CompareReplays(recording, first.calls, nullptr, options.calls);
        }
        return verdict.Done(recording, replayed, differences, crash, crashedModule, notes);
    } catch (const ChildFailure& failure) {
        return verdict.Fail(failure.status, failure.message, failure.offset);
    } catch (const MalformedRecording& error) {
        return verdict.Fail(kBadInput, "recording '" + options.recordingPath + "': " + error.what(), error.Offset());
    } catch (const InputError& error) {
        return verdict.Fail(kBadInput, error.what());
    } catch (const std::bad_alloc&) {
        return verdict.Fail(kToolFailed, "zgxhost ran out of memory; a 32-bit process has at most 4 GB");
    } catch (const std::exception& error) {
        return verdict.Fail(kToolFailed, error.what());
    }
}

int ReplayUsageError(const ReplayOptions& options, const std::string& message) {
    return Verdict(options).Fail(kBadInput, message);
}

bool StartRecordingTo(const std::string& path) { return SetEnvironment("TOLM_RECORD", path); }

}  // namespace tolm::zgxhost
