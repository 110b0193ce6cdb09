#pragma once
// zgxhost's exit statuses: each says whose fault an unsuccessful run was. Bad input is
// thrown as InputError (input_error.h), zgxhost's own failure as ToolError (tool_error.h).
namespace tolm::zgxhost {

enum ExitStatus : int {
    kChecksHeld = 0,     // every check held
    kCheckFailed = 1,    // the module failed a check
    kBadInput = 2,       // bad usage, or a mesh, camera or module that cannot be used
    kModuleCrashed = 3,  // the module crashed or ended the session process
    kToolFailed = 4,     // zgxhost itself could not go on: out of memory, cannot write
};

}  // namespace tolm::zgxhost
