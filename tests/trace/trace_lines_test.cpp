// The tracing build's lines for whole host sessions, compared with the expected text: every
// call with its arguments and answer, then the unload summary, for a session that gives
// everything back and for one that leaks. Natively the session runs here and the platform
// stand-in keeps the debugger output; on Windows a probe program runs it under a real
// debugger.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/trace/expected_traces.h"
#include "tests/trace/host_sessions.h"
#include "tests/trace/masked_trace.h"
#include "tests/trace/traced_module.h"
#include "tools/host_library/recorded_calls.h"

#if defined(_WIN32)
#include <cstdlib>

#include "tools/debugger_session/debugger_session.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/standin_control.h"
#include "platform/module_memory.h"
#include "platform/platform.h"
#endif

namespace tolm::test {
namespace {

struct TracedRun {
    std::string trace;   // everything the module wrote to the debugger output
    AddressNames names;  // what the session named
};

#if defined(_WIN32)

constexpr char kNameLine[] = "probe name ";

// The probe's name lines and the module's trace arrive in one stream of debug strings. Lines with
// the probe's prefix become names and the rest is joined, in order, into the trace. The checks do
// not stop the run, so a failed start or exit code still returns whatever was caught.
TracedRun RunSession(const std::string& session) {
    const tools::DebuggedRun run = tools::RunUnderDebugger("trace_session_probe.exe " + session);
    EXPECT_TRUE(run.started) << "trace_session_probe.exe did not start";
    EXPECT_EQ(run.exitCode, 0u) << "the probe could not load tolm.dll or does not know '" << session << "'";
    TracedRun traced;
    for (const std::string& text : run.debugStrings) {
        if (text.rfind(kNameLine, 0) != 0) {
            traced.trace += text;
            continue;
        }
        // The address follows the last space because a name may itself hold one: "probe name
        // driver name 0x00a01000" must give "driver name". Base 16 accepts the 0x, and the
        // conversion stops at the line feed.
        const std::size_t lastSpace = text.rfind(' ');
        const auto address = static_cast<std::uintptr_t>(std::strtoul(text.c_str() + lastSpace + 1, nullptr, 16));
        // Less its terminating zero the prefix is 11 characters. For "probe name driver 0x..." the
        // last space is at 17, so the name is the 6 characters from 11.
        traced.names.push_back({text.substr(sizeof kNameLine - 1, lastSpace - (sizeof kNameLine - 1)),
                                reinterpret_cast<const void*>(address)});
    }
    return traced;
}

#else

// Both records are cleared before the module loads, so that nothing from an earlier test enters
// this trace. A session name other than "short" runs the leaking session.
TracedRun RunSession(const std::string& session) {
    StandInClearDebugOutput();
    MirvClearRecord();
    TracedRun traced;
    LeftBehind left{};
    {
        LoadedModule module(TracedModulePath());
        EXPECT_TRUE(module.Loaded()) << module.Error();
        // An empty trace fails the caller's comparison, and no entry of a module that did not load
        // is called.
        if (!module.Loaded()) return traced;
        traced.names = session == "short" ? RunShortSession(module) : RunLeakingSession(module, left);
        // The summary is written at unload, so this has to come before the trace is read.
        module.Unload();
    }
    traced.trace = StandInDebugOutput();
    // What the leaking session left, given back now that the module has written its summary.
    if (left.block != nullptr) {
        // The data goes first, since its pointer is read from the block. Block and data return to
        // the process heap, the object and driver to the module's memory. After the short session
        // the block is null and is skipped.
        HeapFree(GetProcessHeap(), 0, left.block->data);
        HeapFree(GetProcessHeap(), 0, left.block);
    }
    platform::FreeModuleMemory(left.object);
    platform::FreeModuleMemory(left.driver);
    return traced;
}

#endif

TEST(TraceLines, ShortSessionGivesEveryCallAndAnAllClearSummary) {
    const TracedRun run = RunSession("short");
    EXPECT_EQ(Masked(run.trace, run.names), kShortSessionTrace);
}

TEST(TraceLines, LeakingSessionNamesTheDriverObjectAndBlockLeftLive) {
    const TracedRun run = RunSession("leaking");
    EXPECT_EQ(Masked(run.trace, run.names), kLeakingSessionTrace);
}

#if !defined(_WIN32)
TEST(TraceLines, SummaryListsAHundredRecordsOfAKindAndCountsTheRest) {
    // Two more than the hundred that the summary lists one by one.
    constexpr int kObjects = 102;
    StandInClearDebugOutput();
    MirvClearRecord();
    std::vector<ZGX_obj*> objects;
    {
        LoadedModule module(TracedModulePath());
        ASSERT_TRUE(module.Loaded()) << module.Error();
        DriverInterface* driver = module.createDriver();
        for (int i = 0; i < kObjects; ++i) objects.push_back(driver->CreateObject());
        // With the driver given back, the "still live" line names scene objects only.
        module.deleteDriver(&driver);
    }
    // Read after the scope has ended, because the module's unload writes the summary.
    const std::string trace = StandInDebugOutput();
    for (ZGX_obj* object : objects) platform::FreeModuleMemory(object);

    EXPECT_NE(trace.find("Tolm.dll: still live: 102 scene objects\n"), std::string::npos) << trace;
    int listed = 0;
    // The two leading spaces and the 0x match only the listing's own lines, not the total or the
    // "and 2 more" line.
    for (std::size_t at = trace.find("Tolm.dll:   scene object 0x"); at != std::string::npos;
         at = trace.find("Tolm.dll:   scene object 0x", at + 1)) {
        ++listed;
    }
    EXPECT_EQ(listed, 100);
    EXPECT_NE(trace.find("Tolm.dll:   and 2 more scene objects\n"), std::string::npos) << trace;
}

// A path of this process's own in the temporary folder: the native and valgrind stages, and
// CTest's processes within each, run these tests side by side.
std::string OwnTemporaryPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

// The short session with TOLM_RECORD naming `path`.
TracedRun RunRecordedSession(const std::string& path) {
    // Set before RunSession loads the module and removed afterwards, so later tests in this
    // process run without a recording.
    setenv("TOLM_RECORD", path.c_str(), 1);
    TracedRun run = RunSession("short");
    unsetenv("TOLM_RECORD");
    return run;
}

// The trace without the identities that a recording adds beside addresses, " (object 1)".
std::string WithoutIdentities(std::string trace) {
    // "block" does not spoil "block data": in " (block data 1)" no digit follows " (block ", so
    // the text is left for its own kind.
    for (const char* kind : {"driver", "object", "block", "block data", "host block", "module record"}) {
        const std::string opening = std::string(" (") + kind + " ";
        for (std::size_t at = trace.find(opening); at != std::string::npos; at = trace.find(opening, at)) {
            std::size_t end = at + opening.size();
            while (end < trace.size() && std::isdigit(static_cast<unsigned char>(trace[end]))) ++end;
            // Only digits closed by a parenthesis count as an identity. Anything else stays, and
            // stepping one on keeps the search from finding the same place forever.
            if (end == at + opening.size() || end == trace.size() || trace[end] != ')') {
                ++at;
                continue;
            }
            // Removes " (object 1)" whole, 11 characters with its leading space. The position
            // stays, as the following text has moved up to it.
            trace.erase(at, end + 1 - at);
        }
    }
    return trace;
}

TEST(TraceLines, RecordingAddsIdentitiesBesideTheAddressesAndNothingElse) {
    const std::string path = OwnTemporaryPath("trace-lines-recorded.tolmrec");
    const TracedRun run = RunRecordedSession(path);
    const std::string masked = Masked(run.trace, run.names);
    EXPECT_NE(masked.find("<object> (object 1)"), std::string::npos) << masked;
    EXPECT_EQ(WithoutIdentities(masked), kShortSessionTrace);
    std::remove(path.c_str());
}

TEST(TraceLines, ARecordingThatCannotBeWrittenSaysSoOnceAndChangesNoOtherLine) {
    // A FIFO that nothing reads would hold the host at its first full buffer.
    const std::string fifo = OwnTemporaryPath("trace-lines-unread.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = OwnTemporaryPath("trace-lines-folder");
    mkdir(folder.c_str(), 0700);
    const std::string tooLong = "/tmp/" + std::string(1100, 'n');
    const std::string notStarted = "Tolm.dll: recording not started: cannot create the TOLM_RECORD file ";
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {"/dev/full", notStarted + "/dev/full: it is a device\n"},
        {"/nonexistent-folder/session.tolmrec", notStarted + "/nonexistent-folder/session.tolmrec\n"},
        {"/dev/null", notStarted + "/dev/null: it is a device\n"},
        {folder, notStarted + folder + ": it is a folder\n"},
        {fifo, notStarted + fifo + ": it is a FIFO that nothing reads\n"},
        {tooLong, "Tolm.dll: recording not started: the TOLM_RECORD name is too long; give a shorter one\n"},
    };
    for (const auto& unwritable : cases) {
        SCOPED_TRACE(unwritable.path);
        const TracedRun run = RunRecordedSession(unwritable.path);
        std::string trace = Masked(run.trace, run.names);
        const std::size_t at = trace.find(unwritable.line);
        ASSERT_NE(at, std::string::npos) << trace;
        trace.erase(at, unwritable.line.size());
        EXPECT_EQ(trace.find("Tolm.dll: recording"), std::string::npos) << "said more than once: " << trace;
        EXPECT_EQ(trace, kShortSessionTrace);
    }
    std::remove(fifo.c_str());
    rmdir(folder.c_str());
}

// A FIFO with a reader, a compressor say, is a target like a file.
TEST(TraceLines, AFifoThatIsReadTakesTheRecording) {
    const std::string fifo = OwnTemporaryPath("trace-lines-read.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const TracedRun run = RunRecordedSession(fifo);
    EXPECT_EQ(run.trace.find("Tolm.dll: recording"), std::string::npos) << run.trace;
    char magic[8] = {};
    EXPECT_EQ(read(reader, magic, sizeof magic), 8);
    EXPECT_EQ(std::string(magic, 7), "TOLMREC");
    close(reader);
    std::remove(fifo.c_str());
}
#endif

}  // namespace
}  // namespace tolm::test
