/*
 * Runs a session in a child process and turns its end into a SessionResult. One temporary file
 * takes the request there and the outcome back, while the current step arrives apart from it, as a
 * number that drives the progress line and the time limit.
 */
#include "tools/zgxhost/child/session_process.h"

#include <cstdio>

#include "tools/zgxhost/child/child_process.h"
#include "tools/zgxhost/child/progress.h"
#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/child/time_limit.h"

namespace tolm::zgxhost {
namespace {

// 0 is "not started yet".
std::optional<Step> StepOf(std::uint32_t unit) {
    if (unit == 0) return std::nullopt;
    return static_cast<Step>(unit - 1);
}

// zgxhost's own steps (reading the mesh, drawing the picture) are not the module's.
bool ModuleStep(std::uint32_t unit) {
    // Unit 0 gives no step, which differs from both, so the time before the first step is limited
    // too.
    const std::optional<Step> step = StepOf(unit);
    return step != Step::ReadMesh && step != Step::DrawPicture;
}

}  // namespace

// Shifted by one to keep 0 free: a step of value 0 travels as 1, and StepOf takes the one off.
std::uint32_t UnitOf(Step step) { return static_cast<std::uint32_t>(step) + 1; }

SessionResult RunSessionChildProcess(const Report& request, std::chrono::seconds stepTimeLimit,
                                     const std::function<void(const std::string&, bool)>& onDebugString,
                                     const std::function<void(SessionResult&)>& complete) {
    const std::string sessionPath = TemporaryFilePath("for the session's report");
    // Set up before the request is written, so that the file goes on every return and throw, and
    // only after ResultOf has read it.
    struct Removed {
        const std::string& path;
        ~Removed() { std::remove(path.c_str()); }
    } removed{sessionPath};
    WriteDocument(sessionPath, request);
    ChildEnd child;
    {
        // Scoped so that the progress line is wiped before `complete` runs or the caller prints.
        Progress progress(stderr);
        ChildRun run;
        run.arguments = {"--session-file", sessionPath};
        run.unitLimit = stepTimeLimit;
        run.limited = ModuleStep;
        run.onUnit = [&](std::uint32_t unit) {
            if (const std::optional<Step> step = StepOf(unit)) progress.Enter(*step);
        };
        run.onIdle = [&] { progress.Tick(); };
        run.onDebugString = onDebugString;
        child = RunChildProcess(run);
    }
    SessionEnd end;
    if (child.lastUnit) end.lastStep = StepOf(*child.lastUnit);
    end.crash = child.crash;
    end.killed = child.killed;
    if (child.overTime) end.overTime = OverTimeWords("step", stepTimeLimit);
    end.finished = child.finished;
    end.exitStatus = child.exitStatus;
    SessionResult result = ResultOf(end, sessionPath);
    if (result.report) complete(result);
    return result;
}

}  // namespace tolm::zgxhost
