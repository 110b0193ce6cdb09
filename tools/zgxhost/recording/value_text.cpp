/*
 * Turns slot numbers, recorded values and byte fields into text. Slot names come from constant
 * tables indexed by slot number, and SlotDescription builds on SlotName. Nothing here checks a
 * slot or a value's kind before indexing with it, so callers pass only ones already checked, a
 * slot against SlotCount for instance.
 */
#include "tools/zgxhost/recording/value_text.h"

#include <cstdio>
#include <iterator>

#include "host/driver_slots.h"
#include "host/object_slots.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// Keeps only the name of each list entry, so a name's position in the list is its slot number.
#define TOLM_RECORDING_SLOT_NAME(slot, name, result, parameters, answer) #name,
constexpr const char* kDriverSlotNames[] = {TOLM_DRIVER_SLOTS(TOLM_RECORDING_SLOT_NAME)};
constexpr const char* kObjectSlotNames[] = {TOLM_OBJECT_SLOTS(TOLM_RECORDING_SLOT_NAME)};
#undef TOLM_RECORDING_SLOT_NAME
constexpr const char* kExportNames[] = {"ZGX_CreateDriver", "ZGX_DeleteDriver"};
// Ties each table's length to the count that SlotCount returns, so a slot below that count has a
// name.
static_assert(std::size(kDriverSlotNames) == kDriverSlotCount && std::size(kObjectSlotNames) == kObjectSlotCount &&
              std::size(kExportNames) == kExportCount);

}  // namespace

std::string SlotName(Interface where, unsigned slot) {
    switch (where) {
        case Interface::Export: return kExportNames[slot];
        case Interface::Driver: return kDriverSlotNames[slot];
        case Interface::Object: break;
    }
    return kObjectSlotNames[slot];
}

std::string SlotDescription(Interface where, unsigned slot) {
    switch (where) {
        case Interface::Export: return SlotName(where, slot);
        case Interface::Driver: return "driver slot " + std::to_string(slot) + " " + SlotName(where, slot);
        case Interface::Object: break;
    }
    return "object slot " + std::to_string(slot) + " " + SlotName(where, slot);
}

std::string ValueText(const Value& value) {
    switch (static_cast<ValueKind>(value.kind)) {
        case ValueKind::Number: {
            // Small numbers read as decimal, larger ones as hexadecimal: 65535 gives "65535",
            // 65536 gives "0x10000".
            if (value.ordinal < 0x10000) return std::to_string(value.ordinal);
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", value.ordinal);
            return hex;
        }
        case ValueKind::Null: return "null";
        default: break;
    }
    std::string text = std::string(kValueKindNames[value.kind]) + " " + std::to_string(value.ordinal);
    if (value.offset != 0) text += "+" + std::to_string(value.offset);
    return text;
}

std::string BytesHex(const RecordedCall& call, std::optional<PointerSide> side, const Value* where,
                     const std::vector<std::uint8_t>& bytes, std::size_t shown) {
    // Whether byte i lies in a recorded pointer's four bytes. With `where` at offset 8 and a
    // pointer at offset 12, bytes 4 to 7 do. `where` is read only when `side` is set, so it may be
    // null otherwise.
    auto isPointer = [&](std::size_t i) {
        if (!side) return false;
        for (const RecordedPointer& pointer : call.pointers) {
            if (pointer.side == *side && pointer.where.kind == where->kind && pointer.where.ordinal == where->ordinal &&
                pointer.where.offset <= where->offset + i && where->offset + i < pointer.where.offset + 4) {
                return true;
            }
        }
        return false;
    };
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < bytes.size() && i < shown; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        // Masking goes byte by byte, so a pointer word cut off by `shown` still shows "pp" for the
        // bytes before the cut.
        text += isPointer(i) ? "pp" : pair;
    }
    if (bytes.size() > shown) text += "...";
    return text;
}

}  // namespace tolm::zgxhost
