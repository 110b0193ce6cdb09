/*
 * Finds a driver module's file, loads it and resolves its create and delete functions, with one
 * implementation for Windows and one for systems with dlopen. The constructor does all the loading
 * and throws nothing of its own on failure: it leaves a text in error_ and the function pointers
 * null, which is what Ready tests. The handle belongs to the object until Unload or the destructor
 * gives it back. The path functions only choose a name and do not promise that the file exists.
 */
#include "tools/module_loader/module_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>

#include "tools/wide_text/wide_text.h"
#else
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace tolm::tools {

#if defined(_WIN32)

namespace {

// The folder with its trailing separator, so that a file name can be appended directly; empty when
// the system gives no path.
std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // length means a whole path. Otherwise the buffer doubles, 260 to 520 and so on, and the
        // call is repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Why LoadLibraryW failed with `error`, in words: error 126 stands both for a missing file
// and for a missing library that the module imports, which it does not name.
std::string WhyNotLoaded(const std::wstring& path, DWORD error) {
    const std::string number = " (Windows error " + std::to_string(error) + ")";
    if (error != ERROR_MOD_NOT_FOUND) return number + "; give the path of a 32-bit driver DLL";
    // Maps the file without running its DllMain or loading its imports. If this works, the file is
    // there and the error was about a library it depends on.
    HMODULE image = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (image == nullptr) return ": there is no such file";
    const auto* base = reinterpret_cast<const unsigned char*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::string missing;
    if (imports.VirtualAddress != 0) {
        // The table ends with a zeroed descriptor. The loop also stops at the first library not
        // found, so the message names one at a time.
        for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             entry->Name != 0 && missing.empty(); ++entry) {
            const char* name = reinterpret_cast<const char*>(base + entry->Name);
            // A library already loaded in this process satisfies the import, so there is no need
            // to search for it.
            if (GetModuleHandleA(name) != nullptr) continue;
            HMODULE found = LoadLibraryExW(Widen(name).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
            if (found == nullptr) {
                missing = name;
            } else {
                FreeLibrary(found);
            }
        }
    }
    FreeLibrary(image);
    // Every direct import was found, so the gap is further down, among the imports of those
    // libraries, which this does not walk.
    if (missing.empty()) return number + ": a library that one of its libraries imports is missing";
    return ": it needs " + missing + ", which is neither beside the program nor on PATH; put it there";
}

}  // namespace

std::string ModuleLoader::DefaultModulePath() {
    // The build tree has the module beside the program; the package, in the folder above
    // its zgxhost folder.
    const std::wstring folder = ProgramFolder();
    const std::wstring beside = folder + L"tolm.dll";
    const std::wstring above = folder.substr(0, folder.find_last_of(L"\\/", folder.size() - 2) + 1) + L"tolm.dll";
    // The file above is taken only when it exists and the one beside does not. When both are
    // absent the path beside is returned, and a later load error names that one.
    const bool onlyAbove = GetFileAttributesW(beside.c_str()) == INVALID_FILE_ATTRIBUTES &&
                           GetFileAttributesW(above.c_str()) != INVALID_FILE_ATTRIBUTES;
    return Narrow(onlyAbove ? above : beside);
}

std::string ModuleLoader::TracingModulePath() {
    const std::wstring folder = ProgramFolder();
    const std::wstring beside = folder + L"tolm_trace.dll";
    const std::wstring above =
        folder.substr(0, folder.find_last_of(L"\\/", folder.size() - 2) + 1) + L"trace\\tolm.dll";
    const bool onlyAbove = GetFileAttributesW(beside.c_str()) == INVALID_FILE_ATTRIBUTES &&
                           GetFileAttributesW(above.c_str()) != INVALID_FILE_ATTRIBUTES;
    return Narrow(onlyAbove ? above : beside);
}

ModuleLoader::ModuleLoader(const std::string& path) {
    const std::wstring widePath = Widen(path);
    handle_ = LoadLibraryW(widePath.c_str());
    if (handle_ == nullptr) {
        error_ = "cannot load module '" + path + "'" + WhyNotLoaded(widePath, GetLastError());
        return;
    }
    // The host binds by ordinal; a DLL whose ordinals 1 and 2 are other functions must not be
    // called as a driver module.
    void* create = ExportByOrdinal(kCreateDriverOrdinal);
    void* destroy = ExportByOrdinal(kDeleteDriverOrdinal);
    // Null is tested before the comparison, because two failed lookups would compare equal. On a
    // mismatch the module stays loaded until Unload or the destructor, but the function pointers
    // stay null.
    if (create == nullptr || create != ExportByName(kCreateDriverExport) || destroy == nullptr ||
        destroy != ExportByName(kDeleteDriverExport)) {
        error_ =
            "module '" + path + "' does not export ZGX_CreateDriver at ordinal 1 and ZGX_DeleteDriver at ordinal 2";
        return;
    }
    createDriver = reinterpret_cast<ZGX_CreateDriverFn>(create);
    deleteDriver = reinterpret_cast<ZGX_DeleteDriverFn>(destroy);
}

std::string ModuleLoader::LoadedFrom() const {
    if (handle_ == nullptr) return {};
    // Large enough for the longest path Windows accepts, so no retry is needed. A failed call
    // returns 0, and the resize then leaves an empty text.
    std::wstring path(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(static_cast<HMODULE>(handle_), path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return Narrow(path);
}

void* ModuleLoader::ExportByName(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* ModuleLoader::ExportByOrdinal(unsigned ordinal) const {
    // MAKEINTRESOURCEA puts the ordinal in the low word with the high word zero, which is how
    // GetProcAddress tells an ordinal from a pointer to a name.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

// Whatever came from the module, createDriver and deleteDriver included, must be finished with
// before this runs. Clearing the handle is what makes a second call harmless.
void ModuleLoader::Unload() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

std::optional<std::string> FileVersionOf(const std::string& path) {
    const std::wstring widePath = Widen(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    // The root block holds the fixed version numbers. VerQueryValueW points info into data, so
    // data has to live until the text is built.
    if (!GetFileVersionInfoW(widePath.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || infoSize < sizeof *info) {
        return std::nullopt;
    }
    // Each DWORD packs two 16-bit numbers, high word first: 0x00010002 in the first gives "1.2".
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

#else

std::string ModuleLoader::DefaultModulePath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    // The bare name is the last resort; the constructor resolves it against the current folder.
    if (length <= 0) return "libtolm.so";
    // Beside the program, else in the folder above, as on Windows.
    const std::string path(self, static_cast<std::size_t>(length));
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    const std::string beside = folder + "libtolm.so";
    const std::string above = folder.substr(0, folder.find_last_of('/', folder.size() - 2) + 1) + "libtolm.so";
    return access(beside.c_str(), F_OK) != 0 && access(above.c_str(), F_OK) == 0 ? above : beside;
}

std::string ModuleLoader::TracingModulePath() {
    // The tracing library is expected in whichever folder DefaultModulePath settled on, so its
    // choice between beside and above carries over.
    const std::string library = DefaultModulePath();
    return library.substr(0, library.find_last_of('/') + 1) + "libtolm_trace.so";
}

ModuleLoader::ModuleLoader(const std::string& path) {
    // dlopen searches the library path for a name without a slash; the file meant is the one
    // in the current folder, named in full so that LoadedFrom says which.
    std::error_code ignored;
    const std::string explicitPath =
        path.find('/') == std::string::npos ? std::filesystem::absolute(path, ignored).string() : path;
    // RTLD_NOW resolves every function at once, so a missing symbol fails here, with dlerror's
    // text, and not at its first call. RTLD_LOCAL keeps the module's symbols from satisfying
    // libraries loaded later.
    handle_ = dlopen(explicitPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = "cannot load module '" + path + "': " + dlerror();
        return;
    }
    createDriver = reinterpret_cast<ZGX_CreateDriverFn>(ExportByName(kCreateDriverExport));
    deleteDriver = reinterpret_cast<ZGX_DeleteDriverFn>(ExportByName(kDeleteDriverExport));
    if (!Ready()) error_ = "module '" + path + "' does not export ZGX_CreateDriver and ZGX_DeleteDriver";
}

std::string ModuleLoader::LoadedFrom() const {
    link_map* map = nullptr;
    if (handle_ == nullptr || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
    return map->l_name;
}

void* ModuleLoader::ExportByName(const char* name) const { return dlsym(handle_, name); }

void* ModuleLoader::ExportByOrdinal(unsigned) const { return nullptr; }

void ModuleLoader::Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
}

std::optional<std::string> FileVersionOf(const std::string&) { return std::nullopt; }

#endif

ModuleLoader::~ModuleLoader() { Unload(); }

}  // namespace tolm::tools
