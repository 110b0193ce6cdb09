/*
 * Runs one replay in a child process and decides whose doing its end was. The child reports a unit
 * number as it goes, first for loading and then one for each call; the last of them, looked up in
 * the survey of the recording, names the call that was running. A finished replay gives nothing, a
 * crash, hang or early exit in the module gives a ReplayCrash, and an end from outside or a fault
 * in zgxhost's own code is thrown as a ToolError. The shared state is updated on the way for
 * whoever watches the run.
 */
#include "tools/zgxhost/replay/replay_process.h"

#include <cstdio>
#include <optional>

#include "tools/zgxhost/child/child_process.h"
#include "tools/zgxhost/child/progress.h"
#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/child/time_limit.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/value_text.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

// Windows status codes read best in hex: 0xc0000409.
std::string ExitCodeText(int code) {
    // Small codes stay decimal, so 3 reads "3". A status such as -1073740791 is negative as an int
    // and reads 0xc0000409 through the unsigned cast.
    if (code >= 0 && code <= 255) return std::to_string(code);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

// A crash is named before a hang, and the exit code is used only when there was neither.
std::string HowItEnded(const ChildEnd& end, std::chrono::seconds callTimeLimit) {
    if (end.crash) return "crashed: " + *end.crash;
    if (end.overTime) return "hung: " + OverTimeWords("call", callTimeLimit);
    return "ended the replay process (exit code " + ExitCodeText(end.exitStatus) + ")";
}

}  // namespace

OutcomeFile::OutcomeFile() : path_(TemporaryFilePath("for the replay's outcome")) {}

// The outcome has to be read before this object goes, as the file goes with it.
OutcomeFile::~OutcomeFile() { RemoveTemporaryFile(path_); }

std::optional<ReplayCrash> RunReplayProcess(const SurveyedCalls& surveyed, const std::string& recordingPath,
                                            const std::string& factsPath, const std::string& modulePath,
                                            const OutcomeFile& outcome, std::chrono::seconds callTimeLimit,
                                            bool showProgress, ReplayProcessState& state) {
    const std::string& outcomePath = outcome.Path();
    ChildRun run;
    run.arguments = {"replay-child", recordingPath, "--module", modulePath,
                     "--outcome",    outcomePath,   "--facts",  factsPath};
    // The limit is for each unit, not for the run as a whole, so a long recording is not cut
    // short.
    run.unitLimit = callTimeLimit;
    // Loading the module is its code too.
    run.limited = [](std::uint32_t unit) { return unit >= kLoadingUnit; };
    ChildEnd end;
    {
        // How far the replay has come, on a terminal, from the call that the child last said.
        std::optional<Progress> shown;
        if (showProgress) shown.emplace(stderr);
        // Lets the code below tell the progress line things without asking each time whether there
        // is one.
        const auto progress = [&shown](auto&& tell) {
            if (shown) tell(*shown);
        };
        // Only the file's name is shown. Without a separator find_last_of gives npos, and adding 1
        // wraps it to 0, which keeps the whole path.
        const std::string replaying = "replaying on " + modulePath.substr(modulePath.find_last_of("/\\") + 1);
        progress([&](Progress& line) { line.Begin(replaying + ", loading it"); });
        std::uint32_t lastUnit = 0;
        run.onUnit = [&lastUnit, &state](std::uint32_t unit) {
            lastUnit = unit;
            // Relaxed is enough, as the number stands alone and no other data is published with
            // it.
            state.unit.store(unit, std::memory_order_relaxed);
        };
        run.onIdle = [&] {
            // Numbered as the recording numbers its calls, the module's own inside another too.
            progress([&](Progress& line) {
                // A wait of zero seconds only asks whether the survey is ready: an idle tick must
                // not block on it.
                const bool known = surveyed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                const RecordingCalls* calls = known ? surveyed.get() : nullptr;
                std::optional<HostCallPlace> call;
                try {
                    // Units from CallUnit(0) on are calls, so the difference is the call's index
                    // from 0. Lower ones belong to what comes before the first call and have no
                    // place in the recording.
                    if (calls != nullptr && lastUnit >= CallUnit(0)) call = calls->HostCall(lastUnit - CallUnit(0));
                } catch (const MalformedRecording&) {
                    // A file changed or removed meanwhile is the comparison's to refuse; the line stays.
                } catch (const InputError&) {
                    // As above.
                }
                if (call) line.Retell(replaying + ", call " + std::to_string(call->sequence) + " of " + std::to_string(calls->callCount));
                // Ticks even when no call is known yet, so the line keeps moving during loading.
                line.Tick();
            });
        };
        end = RunChildProcess(run);
    }
    // Set once the child is gone, with release order, so that a reader who acquires it also sees
    // the last unit stored.
    state.ended.store(true, std::memory_order_release);
    // Its own word that it finished: whatever status it ended with is zgxhost's.
    if (end.finished && !end.crash && !end.overTime) return std::nullopt;
    // With no unit reported the module's code was never reached, so its end cannot be blamed on
    // the module.
    if (!end.lastUnit) {
        if (end.killed) {
            throw ToolError("the replay process on " + modulePath + " was ended from outside zgxhost (" + *end.killed +
                            ") before it loaded the module; replay again");
        }
        throw ToolError("the replay process on " + modulePath + " stopped (" + HowItEnded(end, callTimeLimit) +
                        ") before it loaded the module");
    }
    // Starts out as a failure while loading, with call 0, and stays so unless the last unit turns
    // out to be a call.
    ReplayCrash crash{0, kLoadingSlot, HowItEnded(end, callTimeLimit)};
    // Waits for the survey if it is still running, unlike the idle handler: the answer needs the
    // call's number and slot.
    const RecordingCalls* calls = surveyed.get();
    const std::optional<HostCallPlace> call =
        calls != nullptr && *end.lastUnit >= CallUnit(0) ? calls->HostCall(*end.lastUnit - CallUnit(0)) : std::nullopt;
    if (call) {
        crash.call = call->sequence;
        crash.slot = SlotDescription(call->where, call->slot);
    }
    // Tested after the call is known, so that the message can say where the replay was when it was
    // stopped.
    if (end.killed) {
        const std::string during =
            crash.call == 0 ? "while loading the module" : "in call " + std::to_string(crash.call) + " " + crash.slot;
        throw ToolError("the replay process on " + modulePath + " was ended from outside zgxhost (" + *end.killed +
                        ") " + during + "; replay again");
    }
    // A fault in zgxhost's own code (rebuilding the host's side, say) is zgxhost's, not the module's.
    const std::string program = ProgramPath();
    // For a program named zgxhost.exe the text sought is " at zgxhost.exe+". The space in front
    // and the plus behind keep a module whose name merely contains the program's from matching.
    const std::string ownPlace = " at " + program.substr(program.find_last_of("/\\") + 1) + "+";
    if (end.crash && end.crash->find(ownPlace) != std::string::npos) {
        throw ToolError("the replay process on " + modulePath + " crashed in zgxhost's own code (" + *end.crash +
                        "): a fault of zgxhost's, not the module's; please report it with the recording");
    }
    return crash;
}

}  // namespace tolm::zgxhost
