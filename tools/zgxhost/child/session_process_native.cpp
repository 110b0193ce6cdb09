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
#include "tools/zgxhost/child/step_time_limit.h"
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
        Send("step " + std::string(IdOf(step)) + "\n");
    }
    // The outcome is left: an exit status from here on is the session's own.
    void Finished() { Send("finished\n"); }

private:
    void Send(const std::string& line) {
        if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
            // A parent that stopped listening misses a line, not the session.
        }
    }

    int fd_;
};

// The parent's side of the channel: the lines that the child sends, taken as they come.
class ChannelReader {
public:
    ChannelReader(int fd, SessionEnd& end, Progress& progress, StepTimeLimit& limit)
        : fd_(fd), end_(end), progress_(progress), limit_(limit) {}

    // Takes what comes within `milliseconds`; once the channel is closed, only waits.
    void Wait(int milliseconds) {
        pollfd ready{fd_, POLLIN, 0};
        // Closed, the channel would be ready at once: a short sleep then, as the child ends.
        if (closed_) milliseconds = 10;
        const int polled = poll(&ready, closed_ ? 0 : 1, milliseconds);
        if (polled > 0) Read(0);
    }
    // Whatever the child sent before it ended.
    void Drain() {
        while (!closed_ && Read(MSG_DONTWAIT)) {}
    }

private:
    bool Read(int flags) {
        char buffer[1024];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, flags);
        if (got < 0 && errno == EINTR) return true;
        if (got <= 0) {
            closed_ = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            return false;
        }
        received_.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t newline; (newline = received_.find('\n')) != std::string::npos;) {
            Take(received_.substr(0, newline));
            received_.erase(0, newline + 1);
        }
        return true;
    }
    void Take(const std::string& line) {
        if (line.rfind("step ", 0) == 0) {
            end_.lastStep = StepWithId(line.substr(5));
            if (end_.lastStep) {
                progress_.Enter(*end_.lastStep);
                limit_.Enter(*end_.lastStep);
            }
        } else if (line.rfind("crash ", 0) == 0) {
            end_.crash = line.substr(6);
        } else if (line == "finished") {
            end_.finished = true;
        }
    }

    int fd_;
    SessionEnd& end_;
    Progress& progress_;
    StepTimeLimit& limit_;
    std::string received_;
    bool closed_ = false;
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

SessionResult RunSessionProcess(const SessionOptions& options, std::chrono::seconds stepTimeLimit) {
    const std::string outcomePath = TemporaryOutcomePath();
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) {
        unlink(outcomePath.c_str());
        throw ToolError(std::string("cannot make a channel to the session process: ") + std::strerror(errno));
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        unlink(outcomePath.c_str());
        throw ToolError(std::string("cannot start the session process: ") + std::strerror(errno));
    }
    if (child == 0) {
        close(channel[0]);
        // What the module prints must not mix with the report.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        InstallCrashHandler(channel[1], CrashLine::ForParent);
        SocketSteps steps(channel[1]);
        StandInClearDebugOutput();
        const int status = RunSessionChild(options, outcomePath, steps, AddDebuggerOutput);
        steps.Finished();
        std::exit(status);
    }
    close(channel[1]);

    SessionEnd end;
    int status = 0;
    {
        Progress progress(stderr);
        StepTimeLimit limit(stepTimeLimit);
        ChannelReader reader(channel[0], end, progress, limit);
        // The child's end, not the channel's: a process that the module started may hold the
        // channel open long after.
        for (;;) {
            reader.Wait(kIdleMilliseconds);
            const pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child || (ended < 0 && errno != EINTR)) break;
            if (limit.Exceeded()) {
                kill(child, SIGKILL);
                while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
                end.overTime = limit.Words();
                break;
            }
            progress.Tick();
        }
        reader.Drain();
    }
    close(channel[0]);
    if (end.overTime) {
        // Killed by zgxhost, not by the module.
    } else if (WIFSIGNALED(status)) {
        end.abnormal = SignalEnd(WTERMSIG(status));
        end.killedFromOutside = WTERMSIG(status) == SIGKILL;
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
