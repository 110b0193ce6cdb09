/*
 * Keeps one status line up to date: Enter starts the clock for a step, Tick redraws when the whole
 * second changes, and Wipe blanks what was drawn before the next step or at destruction.
 */
#include "tools/zgxhost/child/progress.h"

#include <string>

#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

Progress::Progress(std::FILE* out) : out_(out), shown_(IsTerminal(out)) {}

Progress::~Progress() { Wipe(); }

void Progress::Enter(Step step) {
    Wipe();
    step_ = step;
    shownSeconds_ = 0;
    started_ = std::chrono::steady_clock::now();
}

void Progress::Tick() {
    if (!shown_ || !step_) return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
    if (seconds < 1 || seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    const std::string line = "zgxhost: " + std::string(DoingOf(*step_)) + "... " + std::to_string(seconds) + " s";
    // Within a step the seconds only grow, so the new text covers the old without padding.
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
    lineLength_ = line.size();
}

void Progress::Wipe() {
    if (lineLength_ == 0) return;
    std::fprintf(out_, "\r%s\r", std::string(lineLength_, ' ').c_str());
    std::fflush(out_);
    lineLength_ = 0;
}

}  // namespace tolm::zgxhost
