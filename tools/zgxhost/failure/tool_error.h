#pragma once
// zgxhost itself cannot go on (cannot write a file, a file of its own is missing): reported
// in one line naming why, exit status kToolFailed. Running out of memory is std::bad_alloc.
#include <stdexcept>

#include "tools/zgxhost/failure/exit_status.h"

namespace tolm::zgxhost {

class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tolm::zgxhost
