#include "tools/zgxhost/replay/replay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "host/recording_format.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/recording/value_text.h"
#include "tools/zgxhost/replay/comparison.h"
#include "tools/zgxhost/replay/difference_report.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/replay/recording_survey.h"
#include "tools/zgxhost/replay/replay_checks.h"
#include "tools/zgxhost/replay/replay_child.h"
#include "tools/zgxhost/replay/replay_facts_file.h"
#include "tools/zgxhost/replay/replay_process.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

// What a replay process leaves for one module, read call by call as it arrives: the documents
// before its first observation and after its last are taken on the way.
class ModuleOutcome {
public:
    ModuleOutcome(std::string outcomePath, std::string modulePath, const ReplayProcessState& process)
        : modulePath_(std::move(modulePath)),
          reader_(std::move(outcomePath), [&process] { return process.ended.load(std::memory_order_acquire); }) {}

    enum class Got { Call, None };
    // The next call's observation, in Observed(); none once the process left no more.
    Got Next() {
        while (!over_) {
            Report line;
            const std::optional<OutcomeKind> kind = reader_.Next(call_, line);
            if (!kind) {
                cut_ = true;  // a record cut by a crash, or the end: the process's end tells which
                break;
            }
            if (*kind == OutcomeKind::Observation) return Got::Call;
            if (line.contains("moduleError")) throw InputError(line["moduleError"].get<std::string>());
            if (line.contains("loadCrash")) {
                crash = ReplayCrash{0, kLoadingSlot, "crashed: " + line["loadCrash"].get<std::string>()};
                over_ = true;
                break;
            }
            if (line.contains("error")) throw ChildFailure(line["error"]);
            if (line.contains("notes")) {
                for (const Report& note : line["notes"]) notes.push_back(modulePath_ + ": " + note.get<std::string>());
                continue;
            }
            if (line.contains("finished")) over_ = true;
        }
        over_ = true;
        return Got::None;
    }
    ObservedCall& Observed() { return call_; }

    // Bytes of a block that the observation left in the outcome file.
    void CopyRange(const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count) {
        reader_.CopyRange(range, from, into, count);
    }

    // Reads what is left: the documents after the calls that the comparison took.
    void Drain() {
        while (Next() != Got::None) {}
    }

    // The process has ended, the module to blame or not: an outcome cut short is then the
    // module's crash, else zgxhost's fault.
    void Ended(const std::optional<ReplayCrash>& processCrash) {
        if (cut_ && !processCrash && !crash) {
            throw ToolError("the replay process on " + modulePath_ + " left no whole outcome");
        }
        if (!crash) crash = processCrash;
    }

    std::optional<ReplayCrash> crash;
    std::vector<std::string> notes;  // what of the module's environment could not be watched

private:
    std::string modulePath_;
    OutcomeReader reader_;
    ObservedCall call_;
    bool over_ = false;
    bool cut_ = false;
};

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

// Counted call by call: `replayed` tells, at each host's call, whether the replay made it.
class CallCounter {
public:
    explicit CallCounter(const CallRange& range) : range_(range) {}
    void Add(const RecordedCall& call, bool replayed) {
        const bool held = range_.Holds(call.sequence);
        if (call.depth != 0) {
            inside_ += held;
            return;
        }
        if (replayed) {
            count_.calls += inside_ + held;
            count_.modulesOwn += inside_;
        }
        inside_ = 0;
    }
    CallCount Count() const {
        CallCount count = count_;
        count.unended = inside_;
        return count;
    }

private:
    CallRange range_;
    CallCount count_;
    std::size_t inside_ = 0;  // the module's own calls in the range since the last host's call
};

// --calls names calls that the recording holds, and begins and ends at the host's calls: a
// call that the module made itself is replayed only inside the host's call around it.
void CheckCallsInRecording(const RecordingSurvey& survey, const ReplayOptions& options) {
    const CallRange& range = options.calls;
    if (range.text.empty()) return;
    const std::string named = "--calls '" + range.text + "': ";
    const bool open = range.to == CallRange{}.to;
    if (!survey.fromDepth || (!open && !survey.toDepth)) {
        throw InputError(named + "the recording '" + options.recordingPath + "' holds " +
                         (!survey.firstSequence ? std::string("no calls")
                                                : "calls " + std::to_string(*survey.firstSequence) + " to " +
                                                      std::to_string(survey.lastSequence)) +
                         "; give calls that it holds (zgxhost dump lists them)");
    }
    for (const auto& [sequence, depth] : {std::pair{range.from, survey.fromDepth}, std::pair{range.to, survey.toDepth}}) {
        if (!depth || *depth == 0) continue;
        throw InputError(named + "call " + std::to_string(sequence) +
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

    // With JSON the error goes to standard output inside the document, so a reader gets a document
    // in either case; as text it goes to standard error.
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

    // `recording`: the head of the recording; `held`, what it holds, in the count of `compared`.
    int Done(const Recording& recording, const CallCount& compared, const CallCount& held,
             const std::vector<Difference>& differences, const std::optional<ReplayCrash>& crash,
             const std::string& crashedModule, const std::vector<std::string>& notes) {
        const int status = crash ? kModuleCrashed : differences.empty() ? kChecksHeld : kCheckFailed;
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
    // Names and module text may hold bytes that are not valid UTF-8. By default dump would throw
    // on them; replace writes a substitute character instead.
    void Print() { std::printf("%s\n", document_.dump(2, ' ', false, Report::error_handler_t::replace).c_str()); }

    const ReplayOptions& options_;
    Report document_;
};

// One side of a big block that a call gave back: held, or left in a file and read from there.
class WrittenSide {
public:
    using Copy = std::function<void(const FileRange&, std::uint64_t, std::uint8_t*, std::size_t)>;
    WrittenSide(std::vector<std::uint8_t>& bytes, std::optional<FileRange>& range, Copy copy)
        : bytes_(bytes), range_(range), copy_(std::move(copy)) {}

    bool Left() const { return range_.has_value(); }
    std::size_t Size() const { return range_ ? range_->length : bytes_.size(); }
    void Piece(std::size_t at, std::uint8_t* into, std::size_t count) const {
        if (range_) {
            copy_(*range_, at, into, count);
        } else {
            std::memcpy(into, bytes_.data() + at, count);
        }
    }
    // Held whole, for the comparison to name what differs.
    void Hold() {
        if (!range_) return;
        bytes_.resize(range_->length);
        copy_(*range_, 0, bytes_.data(), bytes_.size());
        range_.reset();
    }
    // Found the same as the other side: neither holds it.
    void Drop() {
        std::vector<std::uint8_t>().swap(bytes_);
        range_.reset();
    }

private:
    std::vector<std::uint8_t>& bytes_;
    std::optional<FileRange>& range_;
    Copy copy_;
};

// A big block compared a piece at a time where it lies, in the recording's file or a replay's
// outcome: where the two sides are the same, neither is held, else both are read whole for
// the comparison to name what differs.
void MatchBigBlock(WrittenSide expected, WrittenSide got) {
    if (!expected.Left() && !got.Left()) return;
    if (expected.Size() == got.Size()) {
        constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
        std::vector<std::uint8_t> want(std::min(kPieceBytes, expected.Size()));
        std::vector<std::uint8_t> have(want.size());
        bool same = true;
        for (std::size_t at = 0; same && at < expected.Size(); at += kPieceBytes) {
            const std::size_t count = std::min(kPieceBytes, expected.Size() - at);
            expected.Piece(at, want.data(), count);
            got.Piece(at, have.data(), count);
            same = std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(count), have.begin());
        }
        if (same) {
            expected.Drop();
            got.Drop();
            return;
        }
    }
    expected.Hold();
    got.Hold();
}

WrittenSide::Copy FromOutcome(ModuleOutcome& outcome) {
    return [&outcome](const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count) {
        outcome.CopyRange(range, from, into, count);
    };
}

bool HasBlocksInFile(const RecordedCall& call) {
    return std::any_of(call.written.begin(), call.written.end(),
                       [](const RecordedBytes& written) { return written.inFile.has_value(); });
}

// The call's big blocks as the recording holds them against what the module gave back (the
// comparison takes no item past either side's).
void MatchBigBlocks(RecordedCall& call, CallPasses& passes, ObservedCall& got, ModuleOutcome& outcome) {
    const auto fromRecording = [&passes](const FileRange& range, std::uint64_t from, std::uint8_t* into,
                                         std::size_t count) { passes.CopyRange(range, from, into, count); };
    for (std::size_t i = 0; i < call.written.size() && i < got.written.size(); ++i) {
        MatchBigBlock({call.written[i].bytes, call.written[i].inFile, fromRecording},
                      {got.written[i].bytes, got.written[i].inOutcome, FromOutcome(outcome)});
    }
}

// The call's big blocks as one module gave them back against the other's.
void MatchBigBlocks(ObservedCall& first, ModuleOutcome& firstOutcome, ObservedCall& second,
                    ModuleOutcome& secondOutcome) {
    for (std::size_t i = 0; i < first.written.size() && i < second.written.size(); ++i) {
        MatchBigBlock({first.written[i].bytes, first.written[i].inOutcome, FromOutcome(firstOutcome)},
                      {second.written[i].bytes, second.written[i].inOutcome, FromOutcome(secondOutcome)});
    }
}

// The replay processes, one a module (both at once with --against), each run from a thread
// of its own. They start before the parent's first reading of the recording, so that their
// start costs the replay no time, and wait for its facts (the same for both) before they
// replay; each writes its outcome file, read as it is written.
class ReplayProcesses {
public:
    explicit ReplayProcesses(const ReplayOptions& options) : surveyed_(survey_.get_future().share()) {
        Start(first_, options, options.modulePath, true);
        if (options.againstPath) Start(second_, options, *options.againstPath, false);
    }
    ReplayProcesses(const ReplayProcesses&) = delete;
    ReplayProcesses& operator=(const ReplayProcesses&) = delete;
    // A reading that failed hands the processes no facts and no survey: they end unreplayed.
    ~ReplayProcesses() {
        try {
            facts_.Hand(nullptr);
        } catch (const ToolError&) {
            // They end at their time limit.
        }
        Tell(nullptr);
        Join();
    }

    // The facts of the parent's reading, which the processes replay from.
    void Hand(const HandedFacts& facts) { facts_.Hand(&facts); }

    // `calls` outlives the processes.
    void Tell(const RecordingCalls* calls) {
        if (told_) return;
        told_ = true;
        survey_.set_value(calls);
    }

    // The outcome file of the first module's process, or of the --against one's, and what is
    // seen of the process.
    const std::string& OutcomePath(bool against) const { return (against ? second_ : first_).outcome->Path(); }
    const ReplayProcessState& State(bool against) const { return (against ? second_ : first_).state; }

    // Whether each module is to blame for its process's end.
    std::pair<std::optional<ReplayCrash>, std::optional<ReplayCrash>> Wait() {
        Join();
        if (first_.failed) std::rethrow_exception(first_.failed);
        if (second_.failed) std::rethrow_exception(second_.failed);
        return {first_.crash, second_.crash};
    }

private:
    struct Run {
        std::unique_ptr<OutcomeFile> outcome;
        ReplayProcessState state;
        std::thread thread;
        std::optional<ReplayCrash> crash;
        std::exception_ptr failed;
    };

    void Start(Run& run, const ReplayOptions& options, const std::string& modulePath, bool progress) {
        run.outcome = std::make_unique<OutcomeFile>();
        run.thread = std::thread([this, &run, &options, &modulePath, progress] {
            try {
                run.crash = RunReplayProcess(surveyed_, options.recordingPath, facts_.Path(), modulePath, *run.outcome,
                                             options.callTimeout, progress, run.state);
            } catch (...) {
                run.failed = std::current_exception();
            }
            run.state.ended.store(true, std::memory_order_release);
        });
    }

    void Join() {
        for (Run* run : {&first_, &second_}) {
            if (run->thread.joinable()) run->thread.join();
        }
    }

    std::promise<const RecordingCalls*> survey_;
    SurveyedCalls surveyed_;
    bool told_ = false;
    FactsFile facts_;
    Run first_;
    Run second_;
};

// The recording's calls compared in order with what each replay process saw of them, as
// their outcomes arrive. What stops the comparison (an outcome that says the replay failed, a
// file that cannot be read) is kept for its turn: after the checks of the recording and the
// processes' own ends, as if the comparison had come after them.
class OutcomeComparison {
public:
    OutcomeComparison(const ReplayOptions& options, ModuleOutcome& first, ModuleOutcome* second)
        : comparison_(options.calls), compared_(options.calls), first_(first), second_(second) {}

    // The recording's next call, once the outcomes hold it.
    void Add(const RecordedCall& call, CallPasses& passes) {
        if (failed_) return;
        try {
            Take(call, passes);
        } catch (...) {
            failed_ = std::current_exception();
        }
    }

    // The documents after the calls that were compared.
    void Drain() {
        if (failed_) return;
        try {
            first_.Drain();
            if (second_) second_->Drain();
        } catch (...) {
            failed_ = std::current_exception();
        }
    }
    // What stopped the reading of the calls, for its turn.
    void Stop(std::exception_ptr why) {
        if (!failed_) failed_ = std::move(why);
    }
    void Rethrow() const {
        if (failed_) std::rethrow_exception(failed_);
    }

    CallCount Compared() const { return compared_.Count(); }
    CallCount Held() const { return held_.Count(); }
    std::vector<Difference> Differences() && { return std::move(comparison_).Differences(); }

private:
    void Take(const RecordedCall& call, CallPasses& passes) {
        if (call.depth != 0) {
            held_.Add(call, true);
            made_.push_back(call);
            compared_.Add(made_.back(), false);
            return;
        }
        ObservedCall* got = nullptr;
        if (replaying_) {
            got = first_.Next() == ModuleOutcome::Got::Call ? &first_.Observed() : nullptr;
            replaying_ = got != nullptr;
        }
        ObservedCall* against = nullptr;
        if (replaying_ && second_) {
            against = second_->Next() == ModuleOutcome::Got::Call ? &second_->Observed() : nullptr;
            replaying_ = against != nullptr;
        }
        held_.Add(call, true);
        compared_.Add(call, replaying_);
        if (replaying_) {
            inner_.clear();
            for (const RecordedCall& in : made_) inner_.push_back(&in);
            if (second_) {
                MatchBigBlocks(*got, first_, *against, *second_);
                if (!SameObservations(call, *got, *against)) comparison_.Add(call, *got, *against);
            } else {
                CompareWithRecording(call, passes, *got);
            }
        }
        made_.clear();
    }

    // A call that answers as recorded costs a look at each side; one that does not, or whose big
    // blocks are left in the files, is taken apart.
    void CompareWithRecording(const RecordedCall& call, CallPasses& passes, ObservedCall& got) {
        if (!HasBlocksInFile(call) && AnswersAsRecorded(call, inner_, got)) return;
        RecordedCall taken = call;
        MatchBigBlocks(taken, passes, got, first_);
        if (AnswersAsRecorded(taken, inner_, got)) return;
        comparison_.Add(taken, TakeRecordedObservation(taken, inner_), got);
    }

    ReplayComparison comparison_;
    CallCounter compared_;
    CallCounter held_{CallRange{}};
    ModuleOutcome& first_;
    ModuleOutcome* second_;
    std::vector<RecordedCall> made_;  // the module's own calls since the last host's call
    std::vector<const RecordedCall*> inner_;
    bool replaying_ = true;
    std::exception_ptr failed_;
};

}  // namespace

int RunReplay(const ReplayOptions& options) {
    Verdict verdict(options);
    try {
        ReplayProcesses replays(options);
        ModuleOutcome first(replays.OutcomePath(false), options.modulePath, replays.State(false));
        std::optional<ModuleOutcome> second;
        if (options.againstPath) second.emplace(replays.OutcomePath(true), *options.againstPath, replays.State(true));
        // The checks and the survey first, on the first reading when it serves, for the facts
        // that the processes wait for; the comparison then on a pass beside their replay.
        std::optional<Surveyor> surveyor;
        surveyor.emplace(options);
        RecordingFilePasses passes(options.recordingPath, *surveyor);
        const Recording& recording = passes.Head();
        if (recording.slotListHash != recording::SlotListHash()) {
            return verdict.Fail(kBadInput,
                                "recording '" + options.recordingPath +
                                    "' was made against other slot lists (a tolm of another interface); replay it "
                                    "with the zgxhost of the release that recorded it",
                                20);
        }
        if (!passes.FirstPassVisited()) {
            surveyor.emplace(options);
            passes.Begin();
            for (RecordedCall call; passes.Next(call);) surveyor->Visit(recording.fileBytes, call);
        }
        RecordingSurvey survey = surveyor->Finish(passes, options.recordingPath);
        CheckCallsInRecording(survey, options);
        replays.Hand({passes.FirstPass(), std::move(survey.facts)});
        replays.Tell(&survey.calls);
        OutcomeComparison comparison(options, first, second ? &*second : nullptr);
        try {
            passes.Begin();
            for (RecordedCall call; passes.Next(call);) comparison.Add(call, passes);
        } catch (...) {
            comparison.Stop(std::current_exception());
        }
        comparison.Drain();
        const auto [firstCrash, secondCrash] = replays.Wait();
        first.Ended(firstCrash);
        if (second) second->Ended(secondCrash);
        comparison.Rethrow();
        std::optional<ReplayCrash> crash = first.crash;
        std::string crashedModule = options.modulePath;
        std::vector<std::string> notes = first.notes;
        if (second) {
            if (!crash && second->crash) {
                crash = second->crash;
                crashedModule = *options.againstPath;
            }
            notes.insert(notes.end(), second->notes.begin(), second->notes.end());
        }
        return verdict.Done(recording, comparison.Compared(), comparison.Held(),
                            std::move(comparison).Differences(), crash, crashedModule, notes);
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

// Lets a mistake in the options come out in the same form as any other failure, JSON included,
// without starting a run.
int ReplayUsageError(const ReplayOptions& options, const std::string& message) {
    return Verdict(options).Fail(kBadInput, message);
}

// The path is passed on through the environment, and the result says whether setting it worked.
bool StartRecordingTo(const std::string& path) { return SetEnvironment("TOLM_RECORD", path); }

}  // namespace tolm::zgxhost
