/*
 * Times one step at a time: Enter restarts the clock that Exceeded compares with the limit.
 */
#include "tools/zgxhost/child/step_time_limit.h"

namespace tolm::zgxhost {

StepTimeLimit::StepTimeLimit(std::chrono::seconds limit) : limit_(limit), started_(std::chrono::steady_clock::now()) {}

void StepTimeLimit::Enter(Step step) {
    step_ = step;
    started_ = std::chrono::steady_clock::now();
}

bool StepTimeLimit::Exceeded() const {
    // An unset step matches neither, so starting up is limited too, counted from construction.
    if (step_ == Step::ReadMesh || step_ == Step::DrawPicture) return false;
    return std::chrono::steady_clock::now() - started_ > limit_;
}

std::string StepTimeLimit::Words() const {
    return "the step did not end within " + std::to_string(limit_.count()) + " s (--timeout)";
}

}  // namespace tolm::zgxhost
