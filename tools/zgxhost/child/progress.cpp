/*
 * Keeps one terminal line that tells what is running and for how many whole seconds. Begin sets
 * the words and restarts the clock, Tick draws from both, and Wipe blanks as many columns as the
 * last Tick drew, before each new piece of work and on destruction.
 */
#include "tools/zgxhost/child/progress.h"

#include <string>
#include <utility>

#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

Progress::Progress(std::FILE* out) : out_(out), shown_(IsTerminal(out)) {}

Progress::~Progress() { Wipe(); }

void Progress::Enter(Step step) { Begin(std::string(DoingOf(step))); }

void Progress::Begin(std::string doing) {
    Wipe();
    doing_ = std::move(doing);
    shownSeconds_ = 0;
    started_ = std::chrono::steady_clock::now();
}

void Progress::Retell(std::string doing) {
    if (doing_ == doing) return;
    doing_ = std::move(doing);
    // Shown again at the next tick, with the new words.
    shownSeconds_ = 0;
}

void Progress::Tick() {
    if (!shown_ || !doing_) return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
    // Whole seconds decide: ticks at 3.2 s and 3.7 s both give 3, so the second one writes
    // nothing.
    if (seconds < 1 || seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    const std::string line = "zgxhost: " + *doing_ + "... " + std::to_string(seconds) + " s";
    // A shorter line leaves nothing of the longer one before it.
    const std::size_t erase = lineLength_ > line.size() ? lineLength_ - line.size() : 0;
    std::fprintf(out_, "\r%s%s", line.c_str(), std::string(erase, ' ').c_str());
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
