#pragma once
// The calls that dump's filters name: --calls FROM-TO, --slot (a driver slot by number or name,
// an object slot as object:N or by name, an export by name) and --object K (the calls on
// object K, with it as an argument or that return it). A call is shown when it passes every filter given.
#include <cstdint>
#include <optional>
#include <string>

#include "host/recording_format.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/call_range.h"

namespace tolm::zgxhost {

struct SlotChoice {
    recording::Interface where;
    unsigned slot;
};

struct CallFilter {
    CallRange calls;
    std::optional<SlotChoice> slot;
    std::optional<std::uint32_t> object;  // its ordinal

    bool Holds(const RecordedCall& call) const;
};

// "25", "SetCamera", "object:11", "DoCommand", "ZGX_CreateDriver"; throws InputError naming
// the text and the forms wanted.
SlotChoice ParseSlotChoice(const std::string& text);
// "3" or "object 3"'s ordinal; throws InputError.
std::uint32_t ParseObjectChoice(const std::string& text);

}  // namespace tolm::zgxhost
