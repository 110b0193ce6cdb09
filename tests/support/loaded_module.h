#pragma once
// A fresh copy of the build's module, loaded as the host loads it. Each instance loads and
// unloads the module, so every test starts from zeroed module state.
#include "tools/module_loader/module_loader.h"

namespace tolm::test {

class LoadedModule : public tools::ModuleLoader {
public:
#if defined(_WIN32)
    LoadedModule() : ModuleLoader("tolm.dll") {}
#else
    LoadedModule() : ModuleLoader(TOLM_MODULE_PATH) {}
#endif
    bool Loaded() const { return Ready(); }
};

}  // namespace tolm::test
