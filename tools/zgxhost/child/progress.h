#pragma once
// A progress line on a terminal for a step that takes more than a second: "zgxhost: reading
// the mesh... 3 s", or for a replay, "zgxhost: replaying on tolm.dll, call 1200 of 342402...
// 3 s", rewritten in place and wiped when the step ends. Nothing when the stream is not a
// terminal, so pipes and logs see only the report.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/zgxhost/session/session_steps.h"

namespace tolm::zgxhost {

class Progress {
public:
    explicit Progress(std::FILE* out);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Enter(Step step);
    // A piece of work that is not one of the session's steps.
    void Begin(std::string doing);
    // New words for the same piece of work, whose time goes on.
    void Retell(std::string doing);
    // Called often while the work runs; shows the line once it is past a second.
    void Tick();

private:
    void Wipe();

    std::FILE* out_;
    bool shown_;
    std::optional<std::string> doing_;
    std::chrono::steady_clock::time_point started_;
    long long shownSeconds_ = 0;
    std::size_t lineLength_ = 0;
};

}  // namespace tolm::zgxhost
