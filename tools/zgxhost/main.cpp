// zgxhost: plays the host's side of a session against a driver module and prints what the
// module answered. Usage: zgxhost [--module PATH]
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver_interface.h"
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/debug_output.h"

namespace {

constexpr int kChecksHeld = 0;
constexpr int kCheckFailed = 1;
constexpr int kBadUsage = 2;

int RunSession(const std::string& modulePath) {
    tolm::tools::ModuleLoader module(modulePath);
    if (!module.Ready()) {
        std::fprintf(stderr, "zgxhost: %s\n", module.Error().c_str());
        return kBadUsage;
    }
    tolm::DriverInterface* driver = module.createDriver();
    if (driver == nullptr) {
        std::fprintf(stderr, "zgxhost: check failed: ZGX_CreateDriver returned null\n");
        return kCheckFailed;
    }
    char deviceName[64] = {};
    driver->CopyDeviceName(deviceName, sizeof deviceName);
    float viewport[4] = {};
    driver->Slot28(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);

    std::printf("module:      %s\n", modulePath.c_str());
    std::printf("driver:      %s\n", driver->GetDriverName());
    std::printf("device:      %s\n", deviceName);
    std::printf("resolution:  %u x %u\n", driver->Slot15(), driver->Slot16());
    std::printf("viewport:    %g %g %g %g\n", viewport[0], viewport[1], viewport[2], viewport[3]);

    module.deleteDriver(&driver);
    if (driver != nullptr) {
        std::fprintf(stderr, "zgxhost: check failed: ZGX_DeleteDriver left the driver variable set\n");
        return kCheckFailed;
    }
    std::printf("driver deleted, module unloaded\n");
    std::fflush(stdout);
    module.Unload();
    return kChecksHeld;
}

}  // namespace

int main(int argc, char** argv) {
    std::string modulePath = tolm::tools::ModuleLoader::DefaultModulePath();
    bool sessionOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
            modulePath = argv[++i];
        } else if (std::strcmp(argv[i], "--session-only") == 0) {
            sessionOnly = true;
        } else {
            std::fprintf(stderr, "zgxhost: unknown argument '%s'\nusage: zgxhost [--module PATH]\n", argv[i]);
            return kBadUsage;
        }
    }
    if (sessionOnly) return RunSession(modulePath);
    return tolm::tools::RunWatchingDebugOutput(argc, argv, RunSession, modulePath);
}
