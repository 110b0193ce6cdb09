// A host that loads the module, makes a driver and leaves it live, then returns from main
// without unloading. It links nothing of the module's platform: the stand-in comes in with the
// module, after the host started, so its statics are torn down at exit before the module's
// detach runs. The process must still end cleanly.
#include <dlfcn.h>

#include <cstdio>

#include "host/driver_exports.h"

// Reachable to the end, so that leaving the module loaded is not taken for a leak.
void* module;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: exit_without_unload MODULE\n");
        return 2;
    }
    module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "exit_without_unload: %s\n", dlerror());
        return 2;
    }
    const auto create = reinterpret_cast<ZGX_CreateDriverFn>(dlsym(module, tolm::kCreateDriverExport));
    if (create == nullptr || create() == nullptr) {
        std::fprintf(stderr, "exit_without_unload: '%s' made no driver\n", argv[1]);
        return 1;
    }
    return 0;
}
