#pragma once
// Bad input from the person running the tool: reported in one line naming the input, exit
// status kBadInput.
#include <stdexcept>

#include "tools/zgxhost/failure/exit_status.h"

namespace tolm::zgxhost {

class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tolm::zgxhost
