/*
 * Runs the child under this program's own debugger loop and turns what the loop and the channel
 * report into a ChildEnd. RunUnderDebugger drives everything through the callbacks set on watch:
 * each of them first looks at the announced unit, then forwards a text, passes on an idle moment
 * or decides whether to stop. The callbacks hold references to this function's locals, which
 * therefore have to outlive the run.
 */
#include <windows.h>

#include "tools/debugger_session/debugger_session.h"
#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/child/child_process.h"
#include "tools/zgxhost/child/command_line_quote.h"
#include "tools/zgxhost/child/unit_watch.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

ChildEnd RunChildProcess(const ChildRun& run) {
    const ChildChannel channel = ChildChannel::Make();
    std::string commandLine = QuotedArgument(ProgramPath());
    for (const std::string& argument : run.arguments) commandLine += " " + QuotedArgument(argument);
    commandLine += std::string(" ") + kChannelOption + " " + QuotedArgument(channel.Path());
    ChannelWords& words = channel.Words();
    ChildEnd end;
    UnitWatch units(run.unitLimit, run.limited);
    const auto look = [&] {
        const std::uint32_t unit = words.unit.load(std::memory_order_acquire);
        if (units.See(unit, UnitWatch::Clock::now()) && run.onUnit) run.onUnit(unit);
    };
    tools::DebugWatch watch;
    // A text waits for the debugger, so the words said before it are already there.
    watch.onDebugString = [&](const std::string& text) {
        // Looking first means that onUnit hears of a new unit before the text written during it is
        // passed on.
        look();
        if (run.onDebugString) run.onDebugString(text, words.collecting.load(std::memory_order_acquire) != 0);
    };
    watch.onIdle = [&] {
        look();
        if (run.onIdle) run.onIdle();
    };
    // True asks for the run to be stopped. overTime is set here, so that the code after the run
    // can tell this end from the child's own.
    watch.stopNow = [&] {
        look();
        if (!units.OverLimit(UnitWatch::Clock::now())) return false;
        end.overTime = true;
        return true;
    };
    watch.outputToErrorStream = true;
    std::fflush(stdout);
    std::fflush(stderr);
    const tools::DebuggedRun debugged = tools::RunUnderDebugger(commandLine, watch);
    if (!debugged.started) {
        throw ToolError("cannot start the child process " + ProgramPath() + " (Windows error " +
                        std::to_string(GetLastError()) + ")");
    }
    const std::uint32_t unit = words.unit.load(std::memory_order_acquire);
    if (unit != 0) end.lastUnit = unit;
    end.finished = words.finished.load(std::memory_order_acquire) != 0;
    // An exit code or exception seen after a forced stop is not the module's doing, so neither is
    // reported.
    if (end.overTime) return end;
    end.crash = debugged.crash;
    end.exitStatus = static_cast<int>(debugged.exitCode);
    return end;
}

}  // namespace tolm::zgxhost
