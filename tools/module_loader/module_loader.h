#pragma once
// Loads a driver module the way the host does and finds its two exports: by ordinal on
// Windows, where the host binds to ordinals, by name in the native build. Paths are UTF-8.
#include <optional>
#include <string>

#include "host/driver_exports.h"

namespace tolm::tools {

class ModuleLoader {
public:
    // The module beside the program (a build tree), else in the folder above (the package).
    static std::string DefaultModulePath();
    // The tracing build: beside the program as tolm_trace (a build tree), else trace/tolm in
    // the folder above (the package).
    static std::string TracingModulePath();

    explicit ModuleLoader(const std::string& path);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Loaded, with both exports found.
    bool Ready() const { return createDriver != nullptr && deleteDriver != nullptr; }
    // Why the module could not be used, naming the path (and a missing library it needs).
    const std::string& Error() const { return error_; }
    // The file that the system's loader really mapped, which a bare name or a search path
    // may have picked; empty when nothing is loaded.
    std::string LoadedFrom() const;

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

// The file version of a module's version resource ("1.0.0.0"); nothing when it has none,
// and always nothing in the native flavour, whose libraries carry no such resource.
std::optional<std::string> FileVersionOf(const std::string& path);

}  // namespace tolm::tools
