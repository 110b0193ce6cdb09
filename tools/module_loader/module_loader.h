#pragma once
// Loads a driver module the way the host does and finds its two exports: by ordinal on
// Windows, where the host binds to ordinals, by name in the native build.
#include <string>

#include "module/exports.h"

namespace tolm::tools {

class ModuleLoader {
public:
    // The module of the build, found next to the program.
    static std::string DefaultModulePath();

    explicit ModuleLoader(const std::string& path);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Loaded, with both exports found.
    bool Ready() const { return createDriver != nullptr && deleteDriver != nullptr; }
    // Why the module could not be used, naming the path.
    const std::string& Error() const { return error_; }

    void* ExportByName(const char* name) const;
    // Ordinals exist only in the Windows flavour; elsewhere this finds nothing.
    void* ExportByOrdinal(unsigned ordinal) const;

    // Unloads now (the destructor then does nothing), running the module's detach path.
    void Unload();

    ZGX_CreateDriverFn createDriver = nullptr;
    ZGX_DeleteDriverFn deleteDriver = nullptr;

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace tolm::tools
