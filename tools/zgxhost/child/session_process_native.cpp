/*
 * Runs the session in a forked child and follows it over a socket pair. The child sends text
 * lines, "step " with an id or "crash " with a description, while its report goes through a
 * temporary file. The parent reads lines until the socket closes, ticking the progress line in
 * between, then collects the exit status and lets ResultOf combine everything. RunSessionFile runs
 * the same session without a fork, with crash lines going to stderr.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/standin_control.h"
#include "tools/zgxhost/child/crash_handler.h"
#include "tools/zgxhost/child/progress.h"
#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

constexpr int kIdleMilliseconds = 250;

// Tells the parent each step as one line on the socket.
class SocketSteps final : public StepObserver {
public:
    explicit SocketSteps(int fd) : fd_(fd) {}
    void Enter(Step step) override {
        NoteCrashStep(step);
        const std::string line = "step " + std::string(IdOf(step)) + "\n";
        // MSG_NOSIGNAL turns a closed parent end into an error return; without it SIGPIPE would
        // kill the session.
        if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
            // A parent that stopped listening misses a progress line, not the session.
        }
    }

private:
    int fd_;
};

// Run by hand, a session has no parent to tell; only a crash line names the step.
class CrashSteps final : public StepObserver {
public:
    void Enter(Step step) override { NoteCrashStep(step); }
};

// The module's debugger output is kept by this process's stand-in.
void AddDebuggerOutput(Report& report) { report = WithDebuggerOutput(report, {StandInDebugOutput()}); }

std::string TemporaryOutcomePath() {
    const char* given = std::getenv("TMPDIR");
    const std::string folder = given != nullptr && *given != '\0' ? given : "/tmp";
    // mkstemp replaces the X characters in place and creates the file, which reserves the name;
    // only the path is needed afterwards.
    std::string path = folder + "/zgxhost-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        throw ToolError("cannot make a temporary file in '" + folder +
                        "' for the session's report: " + std::strerror(errno) + "; set TMPDIR to a writable folder");
    }
    close(fd);
    return path;
}

std::string SignalEnd(int signal) {
    const char* name = strsignal(signal);
    return "signal " + std::to_string(signal) + " (" + (name != nullptr ? name : "?") + ")";
}

}  // namespace

SessionResult RunSessionProcess(const SessionOptions& options) {
    const std::string outcomePath = TemporaryOutcomePath();
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) {
        unlink(outcomePath.c_str());
        throw ToolError(std::string("cannot make a channel to the session process: ") + std::strerror(errno));
    }
    // The child inherits unwritten stdio buffers and std::exit flushes them, so text still pending
    // here would be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        unlink(outcomePath.c_str());
        throw ToolError(std::string("cannot start the session process: ") + std::strerror(errno));
    }
    if (child == 0) {
        close(channel[0]);
        InstallCrashHandler(channel[1], CrashLine::ForParent);
        SocketSteps steps(channel[1]);
        StandInClearDebugOutput();
        std::exit(RunSessionChild(options, outcomePath, steps, AddDebuggerOutput));
    }
    // The parent must drop its copy of the child's end, or read would never see the end of the
    // stream and the loop would not stop.
    close(channel[1]);

    SessionEnd end;
    {
        Progress progress(stderr);
        std::string received;
        for (;;) {
            pollfd ready{channel[0], POLLIN, 0};
            const int polled = poll(&ready, 1, kIdleMilliseconds);
            if (polled < 0 && errno == EINTR) continue;
            if (polled == 0) {
                progress.Tick();
                continue;
            }
            char buffer[1024];
            const ssize_t read_ = read(channel[0], buffer, sizeof buffer);
            if (read_ <= 0) break;
            received.append(buffer, static_cast<std::size_t>(read_));
            // A stream socket keeps no message boundaries: one read may bring several lines or
            // part of one. After "step a\nste" the first line is handled and "ste" waits for the
            // next read.
            for (std::size_t newline; (newline = received.find('\n')) != std::string::npos;) {
                const std::string line = received.substr(0, newline);
                received.erase(0, newline + 1);
                if (line.rfind("step ", 0) == 0) {
                    end.lastStep = StepWithId(line.substr(5));
                    if (end.lastStep) progress.Enter(*end.lastStep);
                } else if (line.rfind("crash ", 0) == 0) {
                    end.crash = line.substr(6);
                }
            }
        }
    }
    close(channel[0]);
    int status = 0;
    // Also reaps the child; a signal that interrupts the wait only repeats it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status)) {
        // Setting `abnormal` makes ResultOf skip the outcome file, so a report written before a
        // fatal signal is not used.
        end.abnormal = SignalEnd(WTERMSIG(status));
    } else {
        end.exitStatus = WEXITSTATUS(status);
    }
    SessionResult result = ResultOf(end, outcomePath);
    unlink(outcomePath.c_str());
    return result;
}

int RunSessionFile(const std::string& path) {
    InstallCrashHandler(STDERR_FILENO, CrashLine::ForPerson);
    const std::optional<Report> document = ReadDocument(path);
    if (!document) {
        std::fprintf(stderr, "zgxhost: error: cannot read the session's options from '%s'\n", path.c_str());
        return kToolFailed;
    }
    CrashSteps steps;
    StandInClearDebugOutput();
    // The options are fully read before the session starts, so the outcome can overwrite them in
    // the same file.
    return RunSessionChild(OptionsFromDocument(*document), path, steps, AddDebuggerOutput);
}

}  // namespace tolm::zgxhost
