#pragma once
// How long one step of the session may take before the module is taken to hang: the parent
// watches the steps that the session process announces, and once a step runs past the
// limit it ends that process and names the step. zgxhost's own steps (reading the mesh,
// drawing the picture) are not the module's and have no limit.
#include <chrono>
#include <optional>
#include <string>

#include "tools/zgxhost/session/session_steps.h"

namespace tolm::zgxhost {

// Generous: far longer than any step of a 50-million-triangle mesh takes, so that only a
// module that hangs reaches it.
constexpr int kDefaultStepSeconds = 600;

class StepTimeLimit {
public:
    explicit StepTimeLimit(std::chrono::seconds limit);

    // The session process entered `step`; before the first, it is starting.
    void Enter(Step step);
    bool Exceeded() const;
    // "the step did not end within 2 s (--timeout)", for the message.
    std::string Words() const;

private:
    std::chrono::seconds limit_;
    std::optional<Step> step_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace tolm::zgxhost
