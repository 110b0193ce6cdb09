#pragma once
// A fresh copy of the build's module, loaded as the host loads it. Each instance loads and
// unloads the module, so every test starts from zeroed module state. The same tests run
// against both builds: on Windows the tolm.dll next to the test program is loaded, and the
// tracing run uses a copy of the program in a folder where tolm.dll is the tracing build;
// natively TOLM_TEST_MODULE names the module when it is set.
#include <cstdlib>
#include <string>

#include "tools/module_loader/module_loader.h"

namespace tolm::test {

inline std::string ModuleUnderTest() {
#if defined(_WIN32)
    return "tolm.dll";
#else
    const char* named = std::getenv("TOLM_TEST_MODULE");
    return named != nullptr && *named != '\0' ? named : TOLM_MODULE_PATH;
#endif
}

class LoadedModule : public tools::ModuleLoader {
public:
    LoadedModule() : ModuleLoader(ModuleUnderTest()) {}
    explicit LoadedModule(const std::string& path) : ModuleLoader(path) {}
    bool Loaded() const { return Ready(); }
};

}  // namespace tolm::test
