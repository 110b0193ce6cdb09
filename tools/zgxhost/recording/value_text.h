#pragma once
// The words for a recording's slots and values, in the dump, the replay's report and errors.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/recording_format.h"
#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

// "driver slot 25 SetCamera", "object slot 11 DoCommand", "ZGX_CreateDriver".
std::string SlotDescription(recording::Interface where, unsigned slot);
std::string SlotName(recording::Interface where, unsigned slot);
// ZGX_CreateDriver and ZGX_DeleteDriver.
inline constexpr unsigned kExportCount = 2;
// The number of slots of an interface; 0 for one that does not exist. Here, as the reader
// checks every call's slot with it.
inline unsigned SlotCount(std::uint8_t where) {
    switch (static_cast<recording::Interface>(where)) {
        case recording::Interface::Export: return kExportCount;
        case recording::Interface::Driver: return kDriverSlotCount;
        case recording::Interface::Object: return kObjectSlotCount;
    }
    return 0;
}
// "object 3", "host block 17+20", "null", "0x10000" or "15".
std::string ValueText(const recording::Value& value);
// The call's bytes at `where` in hexadecimal, at most `shown` of them, then "..." for more. A
// pointer word that the call recorded among them on `side` shows as "pppppppp", as its address
// differs from run to run (its identity is in its pointer item).
std::string BytesHex(const RecordedCall& call, std::optional<recording::PointerSide> side, const recording::Value* where,
                     const std::vector<std::uint8_t>& bytes, std::size_t shown);

}  // namespace tolm::zgxhost
