#pragma once
// The session process and its parent. The session runs in a child process, so that a module
// that crashes takes down the child and not the tool; the child leaves its outcome (the
// report, or the error that stopped it) in a file that the parent reads and prints. On
// Windows the options travel the same way, as JSON in that file, never re-quoted on a
// command line.
#include <functional>
#include <optional>
#include <string>

#include "tools/zgxhost/session/session.h"

namespace tolm::zgxhost {

Report OptionsDocument(const SessionOptions& options);
// Throws ToolError for a document that OptionsDocument did not make.
SessionOptions OptionsFromDocument(const Report& document);

// A whole JSON file; nothing when it cannot be read or is not complete JSON.
std::optional<Report> ReadDocument(const std::string& path);
// Non-finite numbers must already be strings (see Number); text that is not UTF-8 is
// written with replacement characters. Throws ToolError naming the file and why.
void WriteDocument(const std::string& path, const Report& document);

// The child's side: runs the session here and leaves its outcome in `outcomePath`, the
// report first passed to `completeReport`. Returns the exit status that the outcome stands
// for: 0, 1 or 4 (the picture not written) with a report, 2 or 4 with an error.
int RunSessionChild(const SessionOptions& options, const std::string& outcomePath, StepObserver& steps,
                    const std::function<void(Report&)>& completeReport);

// How the session process ended, as the parent saw it.
struct SessionEnd {
    std::optional<Step> lastStep;         // the last step the child announced
    std::optional<std::string> crash;     // the unhandled exception or signal, and where
    // "signal 9 (Killed)": ended from outside zgxhost (a person, or the system short of memory)
    // by a signal that the module has no cause to send and the crash handler does not take.
    std::optional<std::string> killed;
    std::optional<std::string> overTime;  // OverTimeWords(), when the parent ended a session that hung
    bool finished = false;                // the session process said that it had left its outcome
    int exitStatus = 0;
};

struct SessionResult {
    int status = 0;                    // an ExitStatus
    std::optional<Report> report;      // with status 0 or 1, or 4 when only the picture failed
    std::string message;               // one line naming why a run was not a success; empty when already said
    std::optional<Step> step;          // the step that a run without a report stopped in, where known
    std::optional<std::string> crash;  // the module's crash, ending with its place as library+offset
};

SessionResult ResultOf(const SessionEnd& end, const std::string& outcomePath);

}  // namespace tolm::zgxhost
