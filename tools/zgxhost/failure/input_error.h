#pragma once
// Bad input from the person running the tool: reported in one line, exit status 2.
#include <stdexcept>

namespace tolm::zgxhost {

class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tolm::zgxhost
