#pragma once
// The parent's survey of a recording, made on its first pass with the checks: kept apart from
// the replay so that the split first pass can be held to one reading's answer elsewhere too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/replay/replay.h"
#include "tools/zgxhost/replay/replay_checks.h"
#include "tools/zgxhost/replay/replay_process.h"

namespace tolm::zgxhost {

// What the parent keeps of the recording from its pass of the checks: where the host's calls
// are, and what --calls needs of the calls that it names.
struct RecordingSurvey {
    RecordingCalls calls;
    std::optional<std::uint32_t> firstSequence;
    std::uint32_t lastSequence = 0;
    // The depth of the first call of --calls' first and last sequence, when the recording has one.
    std::optional<std::uint8_t> fromDepth;
    std::optional<std::uint8_t> toDepth;
    ReplayFacts facts;
};

// The survey call by call, with the checks: on the passes' first reading of the file when
// that serves (RecordingFilePasses::FirstPassVisited), else on a pass of its own. The first
// reading may split it: the parts of the calls surveyed each from nothing, then taken in order.
class Surveyor : public PartedVisit {
public:
    // `part`: of a part of the calls, for Join.
    explicit Surveyor(const ReplayOptions& options, bool part = false) : options_(options), part_(part) {}

    void Visit(std::uint64_t fileBytes, const RecordedCall& call) override {
        if (!check_) check_.emplace(part_ ? CallCheck::OfPart(fileBytes) : CallCheck(fileBytes));
        check_->Check(call);
        survey_.calls.hostCalls.Add(call);
        if (!survey_.firstSequence) survey_.firstSequence = call.sequence;
        survey_.lastSequence = call.sequence;
        if (call.sequence == options_.calls.from && !survey_.fromDepth) survey_.fromDepth = call.depth;
        if (call.sequence == options_.calls.to && !survey_.toDepth) survey_.toDepth = call.depth;
    }
    // --calls names calls by the recording's numbers, which a part does not know.
    std::unique_ptr<PartedVisit> Part() override {
        if (!options_.calls.text.empty()) return nullptr;
        return std::make_unique<Surveyor>(options_, true);
    }
    bool Join(PartedVisit& later, std::uint32_t sequenceBefore) override {
        Surveyor& part = static_cast<Surveyor&>(later);
        if (!part.check_) return true;  // a part of no calls
        if (!check_) check_.emplace(part.check_->FileBytes());
        if (!check_->Join(*part.check_, sequenceBefore)) return false;
        survey_.calls.hostCalls.Join(part.survey_.calls.hostCalls, sequenceBefore);
        if (!survey_.firstSequence) survey_.firstSequence = *part.survey_.firstSequence + sequenceBefore;
        survey_.lastSequence = part.survey_.lastSequence + sequenceBefore;
        return true;
    }

    // With the checks' facts, which the replay processes build on, and what naming a host's
    // call by its place needs: the file at `path` as the first pass of `passes` found it.
    RecordingSurvey Finish(const RecordingFilePasses& passes, const std::string& path) {
        if (!check_) check_.emplace(passes.Head().fileBytes);  // a recording of no calls
        survey_.facts = check_->Finish();
        survey_.calls.callCount = passes.CallCount();
        survey_.calls.path = path;
        survey_.calls.file = passes.FirstPass();
        survey_.calls.file.aliases.clear();
        return std::move(survey_);
    }

private:
    const ReplayOptions& options_;
    bool part_;
    std::optional<CallCheck> check_;
    RecordingSurvey survey_;
};

}  // namespace tolm::zgxhost
