/*
 * Builds the two small JSON documents that are not a session's report: one for a failed run and
 * one for versions. Both start with the schema version and the tool, and facts that are not known
 * are written as null, so the keys are the same each time.
 */
#include "tools/zgxhost/report/failure_document.h"

#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

Report Tool() { return {{"name", "zgxhost"}, {"version", TOLM_VERSION}}; }

template <typename T>
Report OrNull(const std::optional<T>& value) {
    // A default-made Report is JSON null.
    return value ? Report(*value) : Report();
}

// "library+0x1234" at the end of a crash's description; null for an address in no library.
Report PlaceOf(const std::optional<std::string>& crash) {
    if (!crash) return {};
    // Searches from the end, so an earlier " at " in the description does no harm. "exception
    // 0xc0000005 at a.dll+0x1234" gives the library "a.dll" and the offset "0x1234".
    const std::size_t at = crash->rfind(" at ");
    if (at == std::string::npos) return {};
    const std::string place = crash->substr(at + 4);
    const std::size_t plus = place.rfind("+0x");
    // A plus sign at position 0 means that no library name stands before the offset.
    if (plus == std::string::npos || plus == 0) return {};
    return {{"library", place.substr(0, plus)}, {"offset", place.substr(plus + 1)}};
}

}  // namespace

Report FailureDocument(const FailureFacts& facts) {
    return {{"schemaVersion", kReportSchemaVersion},
            {"tool", Tool()},
            {"failure",
             {{"status", facts.status},
              {"fault", FaultOf(facts.status)},
              {"message", facts.message},
              {"step", OrNull(facts.step)},
              {"module", OrNull(facts.module)},
              {"place", PlaceOf(facts.crash)}}}};
}

Report VersionDocument(const std::string& modulePath, const std::optional<std::string>& fileVersion) {
    return {{"schemaVersion", kReportSchemaVersion},
            {"tool", Tool()},
            {"module", {{"path", modulePath}, {"fileVersion", OrNull(fileVersion)}}}};
}

}  // namespace tolm::zgxhost
