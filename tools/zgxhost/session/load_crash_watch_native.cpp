/*
 * Installs no handler and reports no crash, so shared session code runs natively unchanged.
 */
#include "tools/zgxhost/session/load_crash_watch.h"

namespace tolm::zgxhost {

LoadCrashWatch::LoadCrashWatch() = default;
LoadCrashWatch::~LoadCrashWatch() = default;
std::optional<std::string> LoadCrashWatch::Crash() const { return std::nullopt; }

}  // namespace tolm::zgxhost
