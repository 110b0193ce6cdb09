/*
 * Keeps one result for each row of a constant table of checks and turns them into JSON. The
 * results lie in a second list at the same positions as the rows, so a CheckId's value serves as
 * the index into both. A result reads "not run" until Record replaces it, so a check that a
 * session never reaches still shows in the list and in the counts.
 */
#include "tools/zgxhost/session/checks.h"

#include <array>
#include <string_view>

#include "tools/zgxhost/session/enum_table.h"

namespace tolm::zgxhost {
namespace {

struct CheckNames {
    CheckId check;
    std::string_view id;
    std::string_view sentence;
};

constexpr std::array kChecks = {
    CheckNames{CheckId::DriverCreated, "driver-created", "ZGX_CreateDriver gives a driver"},
    CheckNames{CheckId::ObjectCreated, "object-created", "CreateObject gives a scene object"},
    CheckNames{CheckId::BlockCount, "block-count",
               "block data: asking with capacity 0 gives the triangle count of the file's faces"},
    CheckNames{CheckId::BlockFilled, "block-filled", "block data: a buffer of that capacity is filled"},
    CheckNames{CheckId::BlockVertices, "block-vertices", "block data: every vertex is the file's, in order"},
    CheckNames{CheckId::ReleaseHostCalls, "release-host-calls",
               "release: the host library is called for each SPO item, then for the design template"},
    CheckNames{CheckId::ReleaseHeap, "release-heap", "release: every host block and the vertex block are freed"},
    CheckNames{CheckId::DriverDeleted, "driver-deleted", "ZGX_DeleteDriver nulls the driver variable"},
};

// Record indexes by the enumeration's value and List by row position: rows out of order would show
// one check's result under another's id.
static_assert(RowsInEnumOrder(kChecks, &CheckNames::check), "one entry for each check, in the order of CheckId");

}  // namespace

Checks::Checks() : results_(kChecks.size()) {}

// A second call for the same check replaces the earlier result and detail. Returning `held` lets a
// caller record a check and branch on it in one expression.
bool Checks::Record(CheckId check, bool held, const std::string& detail) {
    results_[static_cast<std::size_t>(check)] = {held ? "held" : "failed", detail};
    return held;
}

nlohmann::ordered_json Checks::List() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kChecks.size(); ++i) {
        list.push_back({{"id", kChecks[i].id},
                        {"name", kChecks[i].sentence},
                        {"result", results_[i].result},
                        {"detail", results_[i].detail}});
    }
    return list;
}

nlohmann::ordered_json Checks::Counts() const {
    int held = 0, failed = 0, notRun = 0;
    // Each result adds to exactly one count, so the three sum to the number of rows: six held and
    // one failed of eight leave notRun at 1.
    for (const Result& result : results_) {
        if (result.result == "held") {
            ++held;
        } else if (result.result == "failed") {
            ++failed;
        } else {
            ++notRun;
        }
    }
    return {{"held", held}, {"failed", failed}, {"notRun", notRun}};
}

}  // namespace tolm::zgxhost
