/*
 * Reads the text of --calls into a closed range of sequence numbers, or throws InputError when the
 * text does not give one.
 */
#include "tools/zgxhost/replay/call_range.h"

#include <charconv>

#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

bool ParseNumber(std::string_view text, std::uint32_t& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number != 0;
}

}  // namespace

CallRange ParseCallRange(const std::string& text) {
    CallRange range;
    const std::size_t dash = text.find('-');
    const std::string_view first = std::string_view(text).substr(0, dash);
    // With "12" the end becomes 12 too, "12-40" reads both ends, and "12-" keeps the default end,
    // the greatest value. "-40" fails on its empty first number, and "40-12" on the order check
    // below.
    const bool good = ParseNumber(first, range.from) &&
                      (dash == std::string::npos
                           ? (range.to = range.from, true)
                           : dash + 1 == text.size() || ParseNumber(std::string_view(text).substr(dash + 1), range.to));
    if (!good || range.to < range.from) {
        throw InputError("--calls '" + text +
                         "': give the calls' numbers as FROM-TO, FROM- or one number, counted from 1, FROM no "
                         "greater than TO");
    }
    range.text = text;
    return range;
}

}  // namespace tolm::zgxhost
