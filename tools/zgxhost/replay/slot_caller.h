#pragma once
// Calls a slot by its position, as the host does: through the table at the object's first
// word, with the thiscall convention, the arguments as 32-bit words. What the slot answers
// comes back as its bits: a word, a float's bits, or nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/recording_format.h"

namespace tolm::zgxhost {

// The slot's answer; none for a slot that answers nothing.
std::optional<std::uint32_t> CallSlot(void* object, recording::Interface where, unsigned slot,
                                      const std::vector<std::uint32_t>& arguments);

// Whether the slot answers with an address, by the slot lists.
bool AnswersAnAddress(recording::Interface where, unsigned slot);

// What a slot's parameter takes, by the slot lists: a word, any address, an address of 32-bit
// words (every record and array of the interface but texts and raw bytes), or a scene object.
enum class Parameter { Word, Address, WordsAddress, Object };

// A slot's parameters, by the slot lists: how many, what each takes, and which take an address
// of words, all at once, for the checks that go over them call after call.
struct SlotParameters {
    unsigned count;
    std::array<Parameter, 8> kinds;
    std::uint32_t wordsAddresses;  // bit i set where parameter i is Parameter::WordsAddress
};
const SlotParameters& ParametersOf(recording::Interface where, unsigned slot);

// The record that a slot hands out, by its answer's type: a record of the interface is as big
// as its type, whatever the module; a text runs to its terminating zero, as long as the module
// made it. Slots that answer a scene object, a vertex block, a host address or no address hand
// out no record.
struct HandedOutRecord {
    enum class Shape { None, Fixed, Text } shape = Shape::None;
    std::uint32_t bytes = 0;  // of a fixed record
};
HandedOutRecord RecordHandedOut(recording::Interface where, unsigned slot);

// The kind of identity that a slot's answer names, by its answer's type (the export that
// makes the driver names the driver); Null when its answer names none of the module's.
recording::ValueKind IdentityHandedOut(recording::Interface where, unsigned slot);

}  // namespace tolm::zgxhost
