#pragma once
// Sees an exception in the module's own load code (DllMain), which the Windows loader catches
// and turns into a failed load ("Windows error 998"): a host would have no driver, and the
// fault is the module's crash, not a file that cannot be used. Natively a crash in a
// library's constructors ends the process as any crash does, and nothing is needed here.
#include <optional>
#include <string>

namespace tolm::zgxhost {

class LoadCrashWatch {
public:
    LoadCrashWatch();
    ~LoadCrashWatch();
    LoadCrashWatch(const LoadCrashWatch&) = delete;
    LoadCrashWatch& operator=(const LoadCrashWatch&) = delete;

    // The first fault while the watch stood, described with its place as module+offset.
    std::optional<std::string> Crash() const;
};

}  // namespace tolm::zgxhost
