#pragma once
// Whose fault an unsuccessful run was: the exit statuses, and the two errors that stand for
// them until main reports them.
#include <stdexcept>

namespace tolm::zgxhost {

enum ExitStatus : int {
    kChecksHeld = 0,     // every check held
    kCheckFailed = 1,    // the module failed a check
    kBadInput = 2,       // bad usage, or a mesh, camera or module that cannot be used
    kModuleCrashed = 3,  // the module crashed or ended the session process
    kToolFailed = 4,     // zgxhost itself could not go on: out of memory, cannot write
};

// Bad input from the person running the tool: reported in one line naming the input, exit
// status kBadInput.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// zgxhost itself cannot go on (cannot write a file, a file of its own is missing): reported
// in one line naming why, exit status kToolFailed. Running out of memory is std::bad_alloc.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tolm::zgxhost
