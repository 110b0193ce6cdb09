#pragma once
// Windows only: the module's debugger output taken in the session process itself. Each text
// that the debugger reads stops the session for a round trip to it, so a module that writes
// hundreds of thousands of lines would keep the report waiting for minutes; what the
// module writes through its own imports of OutputDebugStringA and OutputDebugStringW is kept
// here instead, bounded as the report keeps it, and never reaches the debugger.
#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/child/debugger_output.h"

namespace tolm::zgxhost {

// Points the module's imports of the two functions here. False when it imports neither: then
// its texts still reach the debugger.
bool CollectDebuggerOutput(const tools::ModuleLoader& module);

// What was collected so far. Texts that the module writes afterwards, at process exit for
// one, go to the debugger again, so that none is lost.
KeptDebuggerOutput TakeCollectedDebuggerOutput();

}  // namespace tolm::zgxhost
