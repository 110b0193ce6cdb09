/*
 * Redirects a loaded 32-bit image's imports by overwriting slots in its import address table.
 * ReplaceImport walks from the image's headers to its import descriptors, picks the wanted
 * libraries, finds the function by name and has WriteSlot swap the address. Only calls that go
 * through this image's table are affected; other images keep their own.
 */
#include <windows.h>

#include <cstring>

#include "tools/zgxhost/system/import_table.h"

namespace tolm::zgxhost {
namespace {

// Folds only A to Z, so the result does not depend on the locale.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool AnyOf(std::span<const std::string_view> names, std::string_view name) {
    for (std::string_view candidate : names) {
        if (SameName(candidate, name)) return true;
    }
    return false;
}

// The table is read-only once the loader has bound it.
bool WriteSlot(void** slot, void* value) {
    DWORD previous = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) return false;
    *slot = value;
    // Puts the old protection back; the last argument must be a valid pointer, or the call fails.
    VirtualProtect(slot, sizeof *slot, previous, &previous);
    return true;
}

}  // namespace

// The module handle is the image's base address, which ReplaceImport needs. The reference count is
// left alone, so the caller must not free the handle, and it holds only while the module stays
// loaded.
void* ImageHolding(const void* code) {
    HMODULE image = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(code), &image);
    return image;
}

void* ReplaceImport(void* image, std::span<const std::string_view> libraries, std::string_view function,
                    void* replacement) {
    auto* base = static_cast<std::uint8_t*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    // The import directory has index 1, so the image must declare at least two directories before
    // that entry may be read.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) {
        return nullptr;
    }
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return nullptr;
    void* original = nullptr;
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         library->Name != 0; ++library) {
        if (!AnyOf(libraries, reinterpret_cast<const char*>(base + library->Name))) continue;
        // The names stay in the lookup table; the address table holds the bound addresses. An
        // image without the lookup table keeps no names to go by.
        if (library->OriginalFirstThunk == 0) continue;
        auto* name = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<void**>(base + library->FirstThunk);
        // Both tables run in parallel, entry for entry, and a zero entry ends the lookup table.
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL32(name->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (function != reinterpret_cast<const char*>(byName->Name)) continue;
            void* held = *slot;
            // Later matches are redirected too, but the first replaced address is the one
            // returned. The names stay unchanged, so a second call for the same function returns
            // the earlier replacement.
            if (WriteSlot(slot, replacement) && original == nullptr) original = held;
        }
    }
    return original;
}

}  // namespace tolm::zgxhost
