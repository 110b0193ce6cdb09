#pragma once
// The module's debugger output as the report keeps it: the first kKeptDebuggerTexts texts,
// then one line that counts the rest, so that a module that writes without end costs neither
// memory nor time.
#include <cstddef>
#include <string>
#include <vector>

namespace tolm::zgxhost {

constexpr std::size_t kKeptDebuggerTexts = 1000;

class KeptDebuggerOutput {
public:
    void Add(std::string text);
    // The texts kept, and the count of those that were not.
    std::vector<std::string> Texts() const;

private:
    std::vector<std::string> texts_;
    unsigned long long dropped_ = 0;
};

}  // namespace tolm::zgxhost
