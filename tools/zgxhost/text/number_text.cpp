#include "tools/zgxhost/text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    if (text.size() > kShown) return "'" + ValidUtf8(text.substr(0, kShown)) + "...'";
    return "'" + ValidUtf8(text) + "'";
}

std::string_view WithoutPlus(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

namespace {

// Plain decimals ("-12.5", "3"), which most files write, read exactly without the general
// parser: a whole number below 2^24 and a power of ten up to 10^10 are exact floats, so one
// float division or multiplication rounds the true value correctly.
bool ReadPlainDecimal(std::string_view digits, float& value) {
    constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    std::size_t at = 0;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) ++at;
    std::uint32_t whole = 0;
    std::size_t counted = 0, fraction = 0, point = 0;
    for (; at < digits.size(); ++at) {
        const char c = digits[at];
        if (c == '.' && point == 0 && counted > 0) {
            point = at;
            continue;
        }
        const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(c) - '0');
        if (digit >= 10 || ++counted > 9) return false;
        whole = whole * 10 + digit;
        fraction += point != 0;
    }
    // Digits on both sides of a point; the rest goes to the general parser.
    if (counted == 0 || (point != 0 && fraction == 0) || fraction > 10 || whole > (1u << 24)) return false;
    const float magnitude = static_cast<float>(whole) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

std::string ReadFloat(std::string_view word, float& value) {
    const std::string_view digits = WithoutPlus(word);
    if (ReadPlainDecimal(digits, value)) return {};
    value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end != digits.data() + digits.size() || error == std::errc::invalid_argument) {
        return Quoted(word) + " is not a number";
    }
    if (error == std::errc::result_out_of_range) {
        // Too large, or so small that it rounds to zero, which is no error.
        const double wide = std::strtod(std::string(digits).c_str(), nullptr);
        if (!(std::fabs(wide) <= std::numeric_limits<float>::max())) {
            return Quoted(word) + " is too large for a 32-bit float (at most 3.4e38)";
        }
        value = static_cast<float>(wide);
    }
    if (!std::isfinite(value)) return Quoted(word) + " is not a finite number";
    return {};
}

}  // namespace tolm::zgxhost
