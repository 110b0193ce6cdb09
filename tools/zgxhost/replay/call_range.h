#pragma once
// The calls that --calls FROM-TO names, by their sequence numbers.
#include <cstdint>
#include <limits>
#include <string>

namespace tolm::zgxhost {

struct CallRange {
    std::uint32_t from = 1;
    std::uint32_t to = std::numeric_limits<std::uint32_t>::max();  // the greatest for "FROM-"
    std::string text;  // as given, for messages; empty for all the calls
    bool Holds(std::uint32_t sequence) const { return sequence >= from && sequence <= to; }
};

// "12-40", "12-" or "12"; throws InputError naming the text and the form wanted.
CallRange ParseCallRange(const std::string& text);

}  // namespace tolm::zgxhost
