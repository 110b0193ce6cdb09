#pragma once
// Runs a host session so that what the module writes to the debugger output is seen and
// printed after it: on Windows the session runs in a child process under this one as its
// debugger; natively the platform stand-in keeps the text.
#include <string>

namespace tolm::tools {

using Session = int (*)(const std::string& modulePath);

int RunWatchingDebugOutput(int argc, char** argv, Session session, const std::string& modulePath);

}  // namespace tolm::tools
