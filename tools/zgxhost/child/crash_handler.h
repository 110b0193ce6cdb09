#pragma once
// The native session process's last words when the module crashes it: the signal, the
// faulting address and the instruction's place as library+offset, written with nothing but
// system calls (the heap may be what broke), then exit status 3.
#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/session/session_steps.h"

namespace tolm::zgxhost {

// With `words`, the description goes there for the parent, which knows the unit; without,
// run by hand, "zgxhost: error: the module crashed the session while STEP: DESCRIPTION" goes
// to the error stream.
void InstallCrashHandler(ChannelWords* words);
// The step that a crash line names.
void NoteCrashStep(Step step);

}  // namespace tolm::zgxhost
