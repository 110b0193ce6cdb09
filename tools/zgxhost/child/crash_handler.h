#pragma once
// The native session process's last words when the module crashes it: the signal, the
// faulting address and the instruction's place as library+offset, written with nothing but
// system calls (the heap may be what broke), then exit status 3.
#include "tools/zgxhost/session/session_steps.h"

namespace tolm::zgxhost {

enum class CrashLine {
    ForParent,  // "crash DESCRIPTION\n", for the parent that knows the step
    ForPerson,  // "zgxhost: error: the module crashed the session while STEP: DESCRIPTION\n"
};

void InstallCrashHandler(int fd, CrashLine line);
// The step that a crash line names.
void NoteCrashStep(Step step);

}  // namespace tolm::zgxhost
