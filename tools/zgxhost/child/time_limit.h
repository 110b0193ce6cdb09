#pragma once
// How long one unit of the module's work (a session step, a replayed call) may take before the
// module is taken to hang and its process is ended.
#include <chrono>
#include <string>

namespace tolm::zgxhost {

// Generous: far longer than any step of a 50-million-triangle mesh takes, so that only a
// module that hangs reaches it.
constexpr int kDefaultUnitSeconds = 600;

// "the step did not end within 2 s (--timeout)", for the message.
inline std::string OverTimeWords(const std::string& unit, std::chrono::seconds limit) {
    return "the " + unit + " did not end within " + std::to_string(limit.count()) + " s (--timeout)";
}

}  // namespace tolm::zgxhost
