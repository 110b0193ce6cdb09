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

class Verdict {
public:
    explicit Verdict(const ReplayOptions& options) : options_(options) {
        document_ = {{"schemaVersion", 1},
                     {"tool", {{"name", "zgxhost replay"}, {"version", TOLM_VERSION}}},
                     {"recording", options.recordingPath},
                     {"module", options.modulePath},
                     {"against", options.againstPath ? Report(*options.againstPath) : Report(nullptr)}};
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

    int Done(const Recording& recording, std::size_t replayed, const std::vector<Difference>& differences,
             const std::optional<ReplayCrash>& crash, const std::string& crashedModule,
             const std::vector<std::string>& notes) {
        const int status = crash ? kModuleCrashed : differences.empty() ? kChecksHeld : kCheckFailed;
        document_["status"] = status;
        document_["recordingVersion"] = recording.moduleVersion;
        document_["recordingComplete"] = recording.ended;
        document_["recordingCutAt"] = recording.cutAt ? Report(*recording.cutAt) : Report(nullptr);
        document_["callsReplayed"] = replayed;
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
        const char* expectedName = options_.againstPath ? "first module" : "recorded";
        for (const Difference& difference : differences) PrintDifference(difference, "", expectedName);
        if (recording.cutAt) {
            std::printf(
                "the recording is cut short at byte offset %llu (the host crashed or was killed): its %zu "
                "whole calls were replayed\n",
                static_cast<unsigned long long>(*recording.cutAt), recording.calls.size());
        } else if (!recording.ended) {
            std::printf(
                "the recording has no end record (the host did not unload the module): its %zu calls were "
                "replayed\n",
                recording.calls.size());
        }
        for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
        if (crash && crash->call == 0) {
            std::printf("the module %s %s while loading the module\n", crashedModule.c_str(), crash->how.c_str());
        } else if (crash) {
            std::printf("the module %s %s in call %u %s\n", crashedModule.c_str(), crash->how.c_str(), crash->call,
                        crash->slot.c_str());
        }
        if (differences.empty()) {
            std::printf("%zu calls replayed, no difference\n", replayed);
        } else {
            std::printf("%zu calls replayed, %zu %s\n", replayed, differences.size(),
                        differences.size() == 1 ? "difference" : "differences");
        }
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
        std::size_t inRange = 0;
        const std::vector<const RecordedCall*> calls = HostCalls(recording);
        for (std::size_t i = 0; i < replayed && i < calls.size(); ++i)
            inRange += options.calls.Holds(calls[i]->sequence);
        return verdict.Done(recording, inRange, differences, crash, crashedModule, notes);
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
