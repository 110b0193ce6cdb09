// A host that runs one of the tracing tests' sessions against the tolm.dll of its folder, run
// under a debugger by the tests. Before it unloads the module it writes the names of the
// session's addresses to the debugger output too, one "probe name <name> <address>" line each.
//   short    the short session, everything given back
//   leaking  an object, a block and the driver left behind
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/trace/host_sessions.h"
#include "tests/trace/masked_trace.h"

int main(int argc, char** argv) {
    using namespace tolm::test;
    if (argc != 2) return 100;
    tolm::tools::ModuleLoader module("tolm.dll");
    if (!module.Ready()) return 101;
    AddressNames names;
    LeftBehind left{};
    if (std::strcmp(argv[1], "short") == 0) {
        names = RunShortSession(module);
    } else if (std::strcmp(argv[1], "leaking") == 0) {
        names = RunLeakingSession(module, left);
    } else {
        return 102;
    }
    for (const NamedAddress& named : names) {
        OutputDebugStringA(("probe name " + named.name + " " + AddressText(named.address) + "\n").c_str());
    }
    module.Unload();
    return 0;
}
