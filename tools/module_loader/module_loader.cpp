#include "tools/module_loader/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace tolm::tools {

#if defined(_WIN32)

std::string ModuleLoader::DefaultModulePath() { return "tolm.dll"; }

ModuleLoader::ModuleLoader(const std::string& path) {
    handle_ = LoadLibraryA(path.c_str());
    if (handle_ == nullptr) {
        error_ = "cannot load module '" + path + "' (Windows error " + std::to_string(GetLastError()) +
                 "); give the path of a 32-bit driver DLL";
        return;
    }
    // The host binds by ordinal; a DLL whose ordinals 1 and 2 are other functions must not be
    // called as a driver module.
    void* create = ExportByOrdinal(1);
    void* destroy = ExportByOrdinal(2);
    if (create == nullptr || create != ExportByName("ZGX_CreateDriver") || destroy == nullptr ||
        destroy != ExportByName("ZGX_DeleteDriver")) {
        error_ = "module '" + path + "' does not export ZGX_CreateDriver at ordinal 1 and ZGX_DeleteDriver at ordinal 2";
        return;
    }
    createDriver = reinterpret_cast<ZGX_CreateDriverFn>(create);
    deleteDriver = reinterpret_cast<ZGX_DeleteDriverFn>(destroy);
}

void* ModuleLoader::ExportByName(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* ModuleLoader::ExportByOrdinal(unsigned ordinal) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

void ModuleLoader::Unload() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

#else

std::string ModuleLoader::DefaultModulePath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "libtolm.so";
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.find_last_of('/') + 1) + "libtolm.so";
}

ModuleLoader::ModuleLoader(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = "cannot load module '" + path + "': " + dlerror();
        return;
    }
    createDriver = reinterpret_cast<ZGX_CreateDriverFn>(ExportByName("ZGX_CreateDriver"));
    deleteDriver = reinterpret_cast<ZGX_DeleteDriverFn>(ExportByName("ZGX_DeleteDriver"));
    if (!Ready()) error_ = "module '" + path + "' does not export ZGX_CreateDriver and ZGX_DeleteDriver";
}

void* ModuleLoader::ExportByName(const char* name) const { return dlsym(handle_, name); }

void* ModuleLoader::ExportByOrdinal(unsigned) const { return nullptr; }

void ModuleLoader::Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
}

#endif

ModuleLoader::~ModuleLoader() { Unload(); }

}  // namespace tolm::tools
