#include <cstdio>

#include "platform/linux/standin_control.h"
#include "tools/zgxhost/debug_output.h"

namespace tolm::tools {

int RunWatchingDebugOutput(int, char**, Session session, const std::string& modulePath) {
    StandInClearDebugOutput();
    const int status = session(modulePath);
    std::printf("debugger output:\n  %s", StandInDebugOutput());
    return status;
}

}  // namespace tolm::tools
