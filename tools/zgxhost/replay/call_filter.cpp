/*
 * Decides whether a recorded call passes dump's filters, and turns the text of --slot and --object
 * into the values that those filters hold. Both parsers read numbers through Number, which refuses
 * text that is only partly a number, and both throw InputError on text they cannot use. A slot's
 * number also has to pass InRange, which checks it against its interface's slot count.
 */
#include "tools/zgxhost/replay/call_filter.h"

#include <charconv>
#include <string_view>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// The whole text has to be digits: from_chars stops at the first character it cannot use, so "12x"
// is refused by the end check, and "-1" or a number too large for unsigned by the error code.
std::optional<unsigned> Number(std::string_view text) {
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// The slot that `where` has at `number`, when it has one.
std::optional<SlotChoice> InRange(Interface where, std::optional<unsigned> number) {
    if (!number || *number >= SlotCount(static_cast<std::uint8_t>(where))) return std::nullopt;
    return SlotChoice{where, *number};
}

}  // namespace

bool CallFilter::Holds(const RecordedCall& call) const {
    if (!calls.Holds(call.sequence)) return false;
    if (slot && (call.where != slot->where || call.slot != slot->slot)) return false;
    // Tested last, so that one match may return true at once: the range and the slot have already
    // passed.
    if (!object) return true;
    auto isObject = [this](const Value& value) {
        return value.kind == static_cast<std::uint32_t>(ValueKind::Object) && value.ordinal == *object;
    };
    if (isObject(call.target)) return true;
    for (const Value& argument : call.arguments) {
        if (isObject(argument)) return true;
    }
    return call.result && isObject(*call.result);
}

SlotChoice ParseSlotChoice(const std::string& text) {
    constexpr std::string_view kObjectPrefix = "object:";
    std::optional<SlotChoice> choice;
    if (text.starts_with(kObjectPrefix)) {
        choice = InRange(Interface::Object, Number(std::string_view(text).substr(kObjectPrefix.size())));
    } else if (Number(text)) {
        // A plain number is taken as a driver slot even when it is out of range; it then ends in
        // the error below and is not tried as a name.
        choice = InRange(Interface::Driver, Number(text));
    } else {
        for (const Interface where : {Interface::Export, Interface::Driver, Interface::Object}) {
            // The search goes on after a match, so a name that two interfaces share gives the
            // later one in this list.
            for (unsigned slot = 0; slot < SlotCount(static_cast<std::uint8_t>(where)); ++slot) {
                if (SlotName(where, slot) == text) choice = SlotChoice{where, slot};
            }
        }
    }
    if (!choice) {
        throw InputError("--slot '" + text + "': give a driver slot's number (0 to " +
                         std::to_string(SlotCount(static_cast<std::uint8_t>(Interface::Driver)) - 1) +
                         "), an object slot's as object:N (0 to " +
                         std::to_string(SlotCount(static_cast<std::uint8_t>(Interface::Object)) - 1) +
                         "), or a slot's or export's name (SetCamera, DoCommand, ZGX_CreateDriver)");
    }
    return *choice;
}

std::uint32_t ParseObjectChoice(const std::string& text) {
    constexpr std::string_view kWord = "object ";
    const std::string_view number = text.starts_with(kWord) ? std::string_view(text).substr(kWord.size()) : text;
    const std::optional<unsigned> ordinal = Number(number);
    if (!ordinal || *ordinal == 0) {
        throw InputError("--object '" + text + "': give the object's number as the dump names it, counted from 1 "
                         "(3 for object 3)");
    }
    return *ordinal;
}

}  // namespace tolm::zgxhost
