/*
 * Starts this program again through posix_spawn and polls it until it ends or its time is up, then
 * tells a normal exit, a death by signal and a timeout apart. It also creates the temporary file
 * for the child's outcome.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/replay/replay_process.h"
#include "tools/zgxhost/system/platform_io.h"

extern char** environ;

namespace tolm::zgxhost {

ProcessEnd RunReplayProcess(const std::vector<std::string>& arguments, int timeoutSeconds) {
    // The argument array points into this string and into the caller's arguments, so both must
    // outlive the spawn.
    const std::string program = ProgramPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno.
    if (failed != 0) throw ToolError("cannot start the replay process " + program + ": " + std::strerror(failed));
    ProcessEnd end;
    // Counted in whole seconds: a limit of 10 set at second 100 expires when the clock reads 111,
    // so the child gets at least its full time.
    const time_t deadline = time(nullptr) + timeoutSeconds;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR)
            throw ToolError(std::string("cannot wait for the replay process: ") + std::strerror(errno));
        if (time(nullptr) > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child so that no zombie stays behind; a wait broken by a signal
            // is tried again.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            end.timedOut = true;
            return end;
        }
        // Five milliseconds between polls.
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        end.crash = "signal " + std::to_string(signal) + " (" + (name != nullptr ? name : "?") + ")";
    } else {
        end.exitStatus = WEXITSTATUS(status);
    }
    return end;
}

std::string TemporaryFilePath() {
    const char* given = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string folder = given != nullptr && *given != '\0' ? given : "/tmp";
    std::string path = folder + "/zgxhost-replay-XXXXXX";
    // mkstemp writes the chosen name over the X's and creates the file, which stays on disk after
    // the close.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        throw ToolError("cannot make a temporary file in '" + folder + "' for the replay: " + std::strerror(errno) +
                        "; set TMPDIR to a writable folder");
    }
    close(fd);
    return path;
}

}  // namespace tolm::zgxhost
