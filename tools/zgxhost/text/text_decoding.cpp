/*
 * Turns a file's bytes into UTF-8 according to their leading mark, and separately makes arbitrary
 * bytes valid UTF-8. DecodeText looks only at the mark: UTF-16 is converted unit by unit, while
 * other bytes pass unchecked, so text that must be valid still has to go through ValidUtf8. Both
 * conversions put U+FFFD where the input is malformed, encoded by the same helper.
 */
#include "tools/zgxhost/text/text_decoding.h"

#include <cstdint>

namespace tolm::zgxhost {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// compare stops at the end of the bytes, so a text shorter than the prefix is simply unequal.
bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

// The lead byte carries the length and the top bits, each following byte six more: U+20AC becomes
// E2 82 AC. Surrogates are not checked here, so the caller must have replaced them.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its two-byte mark; a lone surrogate or a trailing odd byte becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t at) {
        const auto high = static_cast<std::uint8_t>(bytes[at + (bigEndian ? 0 : 1)]);
        const auto low = static_cast<std::uint8_t>(bytes[at + (bigEndian ? 1 : 0)]);
        return static_cast<char32_t>(high << 8 | low);
    };
    std::size_t at = 2;
    for (; at + 1 < bytes.size(); at += 2) {
        const char32_t first = unit(at);
        // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = U+1F600. Otherwise only the first unit is replaced, and the second is
        // read again on its own.
        if (first >= 0xD800 && first < 0xDC00 && at + 3 < bytes.size()) {
            const char32_t second = unit(at + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                at += 2;
                continue;
            }
        }
        AppendUtf8(out, first >= 0xD800 && first < 0xE000 ? kReplacement : first);
    }
    if (at < bytes.size()) AppendUtf8(out, kReplacement);
    return out;
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when it does not start with one.
std::size_t ValidSequenceLength(std::string_view text) {
    // Reading byte 0 needs a non-empty text, which the loop in ValidUtf8 guarantees.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII; they fall
    // through to 0, as do stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string DecodeText(std::string bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
        return bytes;
    }
    if (StartsWith(bytes, "\xFF\xFE")) return Utf16ToUtf8(bytes, false);
    if (StartsWith(bytes, "\xFE\xFF")) return Utf16ToUtf8(bytes, true);
    return bytes;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = ValidSequenceLength(text);
        if (length == 0) {
            AppendUtf8(out, kReplacement);
            // Dropping a single byte lets the next one be tried as a lead: E2 82 41 gives two
            // U+FFFD and then "A".
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

}  // namespace tolm::zgxhost
