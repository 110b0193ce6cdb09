#pragma once
// The host's side of a recorded call as the call found it, rebuilt before the replay makes it:
// the bytes that it read and the pointer words among them, in the memory that stands for
// each identity here.
#include <string>

#include "tools/zgxhost/recording/call_passes.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/replay_identities.h"

namespace tolm::zgxhost {

// The module's own records and entries that the host hands back are as the module has them:
// they may lie in its read-only data, so nothing is written there.
bool ModulesOwn(const Value& where);

// Writes what the call read where it read it. A word read twice (before and after the module
// changed it) is the host's as first read: the reads are written latest first. Returns what
// the module never handed out, when a place is the module's; empty when all was rebuilt.
// `file` holds what the call's reads left there.
std::string RebuildHostSide(const RecordedCall& call, ReplayIdentities& identities, CallPasses* file = nullptr);

}  // namespace tolm::zgxhost
