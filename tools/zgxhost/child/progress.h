#pragma once
// A progress line on a terminal for a step that takes more than a second: "zgxhost: reading
// the mesh... 3 s", rewritten in place and wiped when the step ends. Nothing when the stream
// is not a terminal, so pipes and logs see only the report.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>

#include "tools/zgxhost/session/session_steps.h"

namespace tolm::zgxhost {

class Progress {
public:
    explicit Progress(std::FILE* out);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Enter(Step step);
    // Called often while the session runs; shows the line once the step is past a second.
    void Tick();

private:
    void Wipe();

    std::FILE* out_;
    bool shown_;
    std::optional<Step> step_;
    std::chrono::steady_clock::time_point started_;
    long long shownSeconds_ = 0;
    std::size_t lineLength_ = 0;
};

}  // namespace tolm::zgxhost
