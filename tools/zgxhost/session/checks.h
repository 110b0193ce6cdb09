#pragma once
// The checks of a host session, each with a stable id beside its sentence. Every check is
// listed in the report: held, failed, or not run when an earlier failure left it nothing to
// check.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tolm::zgxhost {

enum class CheckId {
    DriverCreated,
    ObjectCreated,
    BlockCount,
    BlockFilled,
    BlockVertices,
    ReleaseHostCalls,
    ReleaseHeap,
    DriverDeleted,
};

class Checks {
public:
    Checks();
    // Records the result once; returns `held`.
    bool Record(CheckId check, bool held, const std::string& detail = {});
    // One entry a check, in session order: {"id", "name", "result", "detail"}, where result
    // is "held", "failed" or "not run".
    nlohmann::ordered_json List() const;
    // {"held", "failed", "notRun"}.
    nlohmann::ordered_json Counts() const;

private:
    struct Result {
        std::string result = "not run";
        std::string detail;
    };
    std::vector<Result> results_;
};

}  // namespace tolm::zgxhost
