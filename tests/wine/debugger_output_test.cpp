// What the module writes to the debugger output, seen by a real debugger of a host process.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tools/debugger_session/debugger_session.h"

namespace tolm::test {
namespace {
using tools::DebuggedRun;
using tools::RunUnderDebugger;

constexpr char kUnloadLine[] = "Tolm.dll: Leaks check\n";

// Counts strings equal to the whole line, so one that was split, or joined with other text, would
// not count.
long UnloadLines(const DebuggedRun& run) {
    return std::count(run.debugStrings.begin(), run.debugStrings.end(), std::string(kUnloadLine));
}

TEST(DebuggerOutput, UnloadLineReachesTheDebuggerOnFreeLibrary) {
    const DebuggedRun run = RunUnderDebugger("unload_probe.exe free");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(UnloadLines(run), 1);
}

TEST(DebuggerOutput, UnloadLineIsWrittenAtProcessExitWithADriverStillLive) {
    const DebuggedRun run = RunUnderDebugger("unload_probe.exe live-exit");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    // Exactly one: the live driver must neither suppress the line nor repeat it.
    EXPECT_EQ(UnloadLines(run), 1);
}

TEST(DebuggerOutput, EntryPointAnswersOneForEveryReasonAndWritesOnlyAtProcessDetach) {
    const DebuggedRun run = RunUnderDebugger("unload_probe.exe entry");
    ASSERT_TRUE(run.started);
    // The reasons run from 0, process detach, to 3, thread detach, so four answers of 1 set bits 0
    // to 3, which is 15.
    EXPECT_EQ(run.exitCode, 0b1111u) << "bit r set when reason r answered 1";
    // The two attach reasons and thread detach add no line, or the count would exceed 2.
    EXPECT_EQ(UnloadLines(run), 2) << "the direct process detach, then the real unload";
}

}  // namespace
}  // namespace tolm::test
