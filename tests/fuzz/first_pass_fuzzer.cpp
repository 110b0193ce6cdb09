// Holds the parent's split first pass to one reading's answer on any bytes: the checks and the
// survey made on one reading of the file, and again with the pass split wherever it can be
// (from any size on), must come out the same: the same refusal, at the same byte offset with
// the same text, or the same facts file and the same host's calls. Aborts, saying which, when
// they do not. An input whose parts never came to be joined tests nothing of the split: it is
// kept out of the corpus, so that the search mutates inputs that split. TOLM_SPLIT_STATS=1
// prints, at the end, how many inputs were in fact split.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/recording_format.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/replay/recording_survey.h"
#include "tools/zgxhost/replay/replay_facts_file.h"

namespace tolm::zgxhost {
namespace {

struct SplitCounts {
    unsigned long inputs = 0;
    unsigned long refused = 0;
    unsigned long joining = 0;  // inputs with at least one part offered to the visit
    unsigned long split = 0;    // inputs with at least one part taken
    unsigned long partsRead = 0;
    unsigned long partsTaken = 0;
};
SplitCounts counts;

// The parent's visit, its parts counted as they are made and taken.
class CountedVisit : public PartedVisit {
public:
    explicit CountedVisit(PartedVisit& visit) : visit_(visit) {}
    explicit CountedVisit(std::unique_ptr<PartedVisit> part) : owned_(std::move(part)), visit_(*owned_) {}

    void Visit(std::uint64_t fileBytes, const RecordedCall& call) override { visit_.Visit(fileBytes, call); }
    std::unique_ptr<PartedVisit> Part() override {
        std::unique_ptr<PartedVisit> part = visit_.Part();
        if (!part) return nullptr;
        ++counts.partsRead;
        return std::make_unique<CountedVisit>(std::move(part));
    }
    bool Join(PartedVisit& later, std::uint32_t sequenceBefore) override {
        const bool taken = visit_.Join(static_cast<CountedVisit&>(later).visit_, sequenceBefore);
        ++offered_;
        taken_ += taken;
        counts.partsTaken += taken;
        return taken;
    }
    unsigned Offered() const { return offered_; }
    unsigned Taken() const { return taken_; }

private:
    std::unique_ptr<PartedVisit> owned_;
    PartedVisit& visit_;
    unsigned offered_ = 0;
    unsigned taken_ = 0;
};

// What the parent's first pass came to, as the bytes that it would hand on or the refusal.
struct FirstPassAnswer {
    std::string refusal;  // empty for none
    std::vector<std::uint8_t> facts;
    std::vector<HostCallPlace> hostCalls;
    std::optional<std::uint32_t> firstSequence;
    std::uint32_t lastSequence = 0;
    unsigned partsOffered = 0;
    unsigned partsTaken = 0;
};

// As RunReplay makes it, up to the facts that it hands the replay processes.
FirstPassAnswer FirstPassOf(const std::string& path, std::uint64_t splitFrom) {
    const ReplayOptions options{};
    FirstPassAnswer answer;
    try {
        std::optional<Surveyor> surveyor;
        surveyor.emplace(options);
        CountedVisit visit(*surveyor);
        RecordingFilePasses passes(path, visit, splitFrom);
        answer.partsOffered = visit.Offered();
        answer.partsTaken = visit.Taken();
        const Recording& recording = passes.Head();
        if (recording.slotListHash != recording::SlotListHash()) {
            answer.refusal = "other slot lists";
            return answer;
        }
        if (!passes.FirstPassVisited()) {
            surveyor.emplace(options);
            passes.Begin();
            for (RecordedCall call; passes.Next(call);) surveyor->Visit(recording.fileBytes, call);
        }
        RecordingSurvey survey = surveyor->Finish(passes, path);
        const HandedFacts handed{passes.FirstPass(), std::move(survey.facts)};
        answer.facts = FactsBytes(&handed);
        for (std::size_t i = 0; const std::optional<HostCallPlace> call = survey.calls.HostCall(i); ++i) {
            answer.hostCalls.push_back(*call);
        }
        answer.firstSequence = survey.firstSequence;
        answer.lastSequence = survey.lastSequence;
    } catch (const MalformedRecording& error) {
        answer.refusal = error.what();
    } catch (const InputError& error) {
        answer.refusal = std::string("input error: ") + error.what();
    } catch (const std::bad_alloc&) {
        answer.refusal = "out of memory";
    } catch (const std::exception& error) {
        answer.refusal = std::string("zgxhost's own fault: ") + error.what();
    }
    return answer;
}

bool SameHostCalls(const std::vector<HostCallPlace>& a, const std::vector<HostCallPlace>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].sequence != b[i].sequence || a[i].where != b[i].where || a[i].slot != b[i].slot) return false;
    }
    return true;
}

[[noreturn]] void Differ(const char* what, const FirstPassAnswer& one, const FirstPassAnswer& split) {
    std::fprintf(stderr, "the split first pass (%u parts taken) differs from one reading: %s\n", split.partsTaken,
                 what);
    std::fprintf(stderr, "  one reading: %s\n  split:       %s\n",
                 one.refusal.empty() ? "no refusal" : one.refusal.c_str(),
                 split.refusal.empty() ? "no refusal" : split.refusal.c_str());
    std::abort();
}

// The input's file, one for each fuzzing process, removed at its end.
std::string inputPath;

void AtEnd() {
    if (!inputPath.empty()) std::remove(inputPath.c_str());
    if (std::getenv("TOLM_SPLIT_STATS") == nullptr) return;
    std::fprintf(stderr, "first passes: %lu inputs, %lu refused, %lu joining, %lu split; %lu parts read, %lu taken\n",
                 counts.inputs, counts.refused, counts.joining, counts.split, counts.partsRead, counts.partsTaken);
}

}  // namespace
}  // namespace tolm::zgxhost

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace tolm::zgxhost;
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/first-pass-XXXXXX";
    const int file = mkstemp(pattern.data());
    if (file < 0) {
        std::perror("first_pass_fuzzer: a temporary file");
        std::abort();
    }
    close(file);
    inputPath = pattern;
    std::atexit(AtEnd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolm::zgxhost;
    std::FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror("first_pass_fuzzer: writing the input's file");
        std::abort();
    }
    const FirstPassAnswer one = FirstPassOf(inputPath, UINT64_MAX);
    const FirstPassAnswer split = FirstPassOf(inputPath, 0);
    ++counts.inputs;
    counts.joining += split.partsOffered != 0;
    counts.split += split.partsTaken != 0;
    counts.refused += !one.refusal.empty();
    if (one.refusal.empty() != split.refusal.empty()) Differ("one refuses the recording, the other does not", one, split);
    if (one.refusal != split.refusal) Differ("the refusals differ", one, split);
    if (one.facts != split.facts) Differ("the facts file's bytes differ", one, split);
    if (!SameHostCalls(one.hostCalls, split.hostCalls)) Differ("the host's calls differ", one, split);
    if (one.firstSequence != split.firstSequence || one.lastSequence != split.lastSequence) {
        Differ("the first or last call's number differs", one, split);
    }
    return split.partsOffered != 0 ? 0 : -1;
}
