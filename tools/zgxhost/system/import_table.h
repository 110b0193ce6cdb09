#pragma once
// Windows only: what a loaded image calls through its import address table, redirected. The
// replay puts its own functions between a module and the heap and debugger functions that the
// module imports.
#include <span>
#include <string_view>

namespace tolm::zgxhost {

// Points the loaded image's imports of `function` from any of `libraries` (names compared
// without regard to case, ".dll" included) at `replacement`. Returns the address that the
// first of them held, or null when the image imports no such function: then nothing changed.
void* ReplaceImport(void* image, std::span<const std::string_view> libraries, std::string_view function,
                    void* replacement);

// The libraries that the system's own functions come from.
inline constexpr std::string_view kSystemLibraries[] = {"kernel32.dll", "kernelbase.dll"};

// The loaded image that holds `code` (an export of the module), or null.
void* ImageHolding(const void* code);

// ReplaceImport, keeping what the import held in `original`; false, `original` untouched, when
// the image imports no such function.
template <typename Function>
bool RedirectImport(void* image, std::span<const std::string_view> libraries, std::string_view function,
                    Function& original, Function replacement) {
    void* held = ReplaceImport(image, libraries, function, reinterpret_cast<void*>(replacement));
    if (held != nullptr) original = reinterpret_cast<Function>(held);
    return held != nullptr;
}

}  // namespace tolm::zgxhost
