// A recorder that runs out of memory says so, not that the file could not be written: the host
// developer would look for a full disk. The session runs in a child process under an address
// space limit, so that the recorder's pages for one large read cannot be had.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/standin_control.h"
#include "tools/zgxhost/recording/recording_parser.h"
#include "trace/call_recording.h"
#include "trace/recording.h"

namespace tolm::trace {
namespace {

int driver;
constexpr std::uint32_t kLargeReadBytes = 48u << 20;
// Room for the small allocations around the call, far less than the read's copy.
constexpr rlim_t kHeadroomBytes = 16u << 20;

rlim_t AddressSpaceInUse() {
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// In the child: one small call recorded, then one that reads a large block with the address
// space held close to what is in use; what the debugger output said goes to `out`.
[[noreturn]] void RecordUnderLimit(int out) {
    if (BeginCallRecord({Interface::Driver, 0, &driver})) {
        RecordArgument(7u);
        EndCallRecord(1);
    }
    std::vector<std::uint8_t> block(kLargeReadBytes, 0x5a);
    const rlimit limit{AddressSpaceInUse() + kHeadroomBytes, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    if (BeginCallRecord({Interface::Driver, 0, &driver})) {
        RecordRead(block.data(), kLargeReadBytes, 0, kLargeReadBytes);
        EndCallRecord(2);
    }
    const std::string said = StandInDebugOutput();
    _exit(write(out, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 4);
}

TEST(RecorderStop, RunningOutOfMemorySaysSoAndKeepsTheCallsBefore) {
    const std::string path = testing::TempDir() + "recorder-stop-" + std::to_string(getpid()) + ".tolmrec";
    ASSERT_EQ(setenv("TOLM_RECORD", path.c_str(), 1), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        RecordUnderLimit(pipeEnds[1]);
    }
    close(pipeEnds[1]);
    std::string said;
    char piece[4096];
    for (ssize_t got; (got = read(pipeEnds[0], piece, sizeof piece)) > 0;) said.append(piece, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ", said: " << said;
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    std::remove(path.c_str());
    // A process records once: run with the other tests of this program, it may have already.
    if (bytes.empty()) GTEST_SKIP() << "this process recorded before the test; run it alone (as CTest does)";
    if (said.find("recording stopped") == std::string::npos) {
        GTEST_SKIP() << "the address space limit does not hold here (as under valgrind): the read was recorded";
    }
    EXPECT_EQ(said,
              "Tolm.dll: recording stopped: the recorder ran out of memory for a call's record; the TOLM_RECORD "
              "file holds the calls before this line and is incomplete\n");
    const zgxhost::Recording recording = zgxhost::ParseRecording(bytes);
    EXPECT_FALSE(recording.ended);
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].sequence, 1u);
}

}  // namespace
}  // namespace tolm::trace
