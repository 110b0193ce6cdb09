#pragma once
// The JSON documents that zgxhost writes besides a session's report, under the same schema
// (tools/zgxhost/report/session-report.schema.json): the failure of a run that ended with
// exit status 2, 3 or 4 and no report, and the versions.
#include <optional>
#include <string>

#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

struct FailureFacts {
    int status = 0;                     // 2, 3 or 4: an ExitStatus
    std::string message;                // the line that the error stream shows
    std::optional<std::string> step;    // the id of the session step it stopped in
    std::optional<std::string> module;  // as given to --module, once the command line was read
    std::optional<std::string> crash;   // the crash's description, ending "at library+0x1234"
};

// {"schemaVersion", "tool", "failure": {"status", "fault", "message", "step", "module",
// "place"}}, where place is the crash's {"library", "offset"} or null.
Report FailureDocument(const FailureFacts& facts);

// {"schemaVersion", "tool", "module": {"path", "fileVersion"}}.
Report VersionDocument(const std::string& modulePath, const std::optional<std::string>& fileVersion);

}  // namespace tolm::zgxhost
