#pragma once
// The words for a recording's slots and values, in the dump, the replay's report and errors.
#include <string>

#include "host/recording_format.h"

namespace tolm::zgxhost {

// "driver slot 25 SetCamera", "object slot 11 DoCommand", "ZGX_CreateDriver".
std::string SlotDescription(recording::Interface where, unsigned slot);
std::string SlotName(recording::Interface where, unsigned slot);
// The number of slots of an interface; 0 for one that does not exist.
unsigned SlotCount(std::uint8_t where);
// "object 3", "host block 17+20", "null", "0x10000" or "15".
std::string ValueText(const recording::Value& value);

}  // namespace tolm::zgxhost
