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

}  // namespace tolm::zgxhost
