/*
 * Starts this program again with posix_spawn and watches it from a polling loop until it ends or
 * one unit runs over its limit. Each turn checks for the child's end, reads the announced unit
 * from the shared channel, passes it to UnitWatch and the callbacks, then waits a few
 * milliseconds. After the loop the channel's last words and the wait status together make up the
 * ChildEnd.
 */
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/child/child_process.h"
#include "tools/zgxhost/child/unit_watch.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/platform_io.h"

extern char** environ;

namespace tolm::zgxhost {
namespace {

constexpr int kPollMilliseconds = 5;
// 50 polls of 5 ms put about 250 ms between idle calls, or four a second.
constexpr int kPollsPerIdle = 50;

std::string SignalEnd(int signal) {
    const char* name = strsignal(signal);
    return "signal " + std::to_string(signal) + " (" + (name != nullptr ? name : "?") + ")";
}

pid_t Spawn(const std::vector<std::string>& arguments) {
    const std::string program = ProgramPath();
    // argv borrows the strings' own buffers, so program and arguments must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the module prints must not mix with what this program prints.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // Child and parent may write to the same stream; flushing first puts the text this program has
    // buffered ahead of the child's.
    std::fflush(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so the message is made from that and not from errno.
    if (failed != 0) throw ToolError("cannot start the child process " + program + ": " + std::strerror(failed));
    return child;
}

// A descriptor that becomes readable when the child ends, so that a wait between polls ends
// with it rather than up to a poll later; none (-1) on a kernel without them.
class ChildEndSignal {
public:
    explicit ChildEndSignal(pid_t child) : fd_(static_cast<int>(syscall(SYS_pidfd_open, child, 0))) {}
    ChildEndSignal(const ChildEndSignal&) = delete;
    ChildEndSignal& operator=(const ChildEndSignal&) = delete;
    ~ChildEndSignal() {
        if (fd_ >= 0) close(fd_);
    }
    // Until the child ends, or at most one poll's time.
    void Wait() const {
        if (fd_ >= 0) {
            pollfd ended{fd_, POLLIN, 0};
            poll(&ended, 1, kPollMilliseconds);
            return;
        }
        const timespec pause{0, kPollMilliseconds * 1'000'000L};
        nanosleep(&pause, nullptr);
    }

private:
    int fd_;
};

}  // namespace

ChildEnd RunChildProcess(const ChildRun& run) {
    const ChildChannel channel = ChildChannel::Make();
    std::vector<std::string> arguments = run.arguments;
    arguments.insert(arguments.end(), {kChannelOption, channel.Path()});
    const pid_t child = Spawn(arguments);
    const ChildEndSignal ending(child);
    ChannelWords& words = channel.Words();
    ChildEnd end;
    UnitWatch watch(run.unitLimit, run.limited);
    int status = 0;
    // The child's end, not a channel's: a process that the module started may live on.
    for (int polls = 0;; ++polls) {
        // WNOHANG gives 0 while the child runs. Once it gives the pid, the child is reaped and
        // status holds its end.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            kill(child, SIGKILL);
            throw ToolError(std::string("cannot wait for the child process: ") + std::strerror(errno));
        }
        const std::uint32_t unit = words.unit.load(std::memory_order_acquire);
        if (watch.See(unit, UnitWatch::Clock::now()) && run.onUnit) run.onUnit(unit);
        if (watch.OverLimit(UnitWatch::Clock::now())) {
            // The child is not yet reaped, so its pid cannot have been reused. The blocking wait
            // then reaps it, and is repeated when a signal interrupts it.
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            end.overTime = true;
            break;
        }
        if (polls % kPollsPerIdle == 0 && run.onIdle) run.onIdle();
        ending.Wait();
    }
    // Read once more, since the child may have announced further units between the last look and
    // its end. 0 means that it never announced one.
    const std::uint32_t unit = words.unit.load(std::memory_order_acquire);
    if (unit != 0) end.lastUnit = unit;
    end.finished = words.finished.load(std::memory_order_acquire) != 0;
    const std::uint32_t crashLength = words.crashLength.load(std::memory_order_acquire);
    // The text has no terminating NUL, so the length alone bounds it; a length over the 1024 bytes
    // of the buffer is ignored.
    if (crashLength != 0 && crashLength <= sizeof words.crash) end.crash = std::string(words.crash, crashLength);
    // In both cases the wait status tells nothing of the module's own: it reflects this program's
    // SIGKILL or the crash handler's exit.
    if (end.overTime || end.crash) return end;
    if (WIFSIGNALED(status)) {
        end.killed = SignalEnd(WTERMSIG(status));
    } else {
        end.exitStatus = WEXITSTATUS(status);
    }
    return end;
}

}  // namespace tolm::zgxhost
