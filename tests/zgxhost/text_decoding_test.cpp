/*
 * Checks two text conversions by exact bytes: DecodeText, which turns marked UTF-8 or UTF-16 input
 * into plain UTF-8, and ValidUtf8, which swaps invalid bytes for the replacement character U+FFFD.
 * Both suites share one case type holding input, expected output and a name that labels the test.
 */
#include "tools/zgxhost/text/text_decoding.h"

#include <gtest/gtest.h>

namespace tolm::zgxhost {
namespace {

struct Decoding {
    const char* name;
    std::string bytes;
    std::string text;
};

// GoogleTest finds this overload through the namespace of its argument, so failures and listings
// show the case name instead of raw bytes.
void PrintTo(const Decoding& decoding, std::ostream* out) { *out << decoding.name; }

class DecodesText : public testing::TestWithParam<Decoding> {};

TEST_P(DecodesText, AsUtf8) { EXPECT_EQ(DecodeText(GetParam().bytes), GetParam().text); }

// UTF-16 cases give their length explicitly because a string built from a bare literal would end
// at the first zero byte. In the lone surrogate case D83D is followed by v rather than a low half,
// so it becomes U+FFFD, v survives, and the unpaired last byte becomes another U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    TextDecoding, DecodesText,
    testing::Values(Decoding{"Utf8AsItIs", "v 1 2 3\n", "v 1 2 3\n"},
                    Decoding{"Utf8WithoutItsMark", "\xEF\xBB\xBFv 1\n", "v 1\n"},
                    // "v é中😀" in UTF-16: a surrogate pair for the emoji.
                    Decoding{"Utf16LittleEndian", std::string("\xFF\xFEv\0 \0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE", 14),
                             "v \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
                    Decoding{"Utf16BigEndian", std::string("\xFE\xFF\0v\0 \0\xE9\x4E\x2D\xD8\x3D\xDE\x00", 14),
                             "v \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
                    Decoding{"Utf16LoneSurrogateAndOddByte", std::string("\xFF\xFE\x3D\xD8v\0x", 7),
                             "\xEF\xBF\xBDv\xEF\xBF\xBD"},
                    // Without a mark, UTF-16 is not recognised: the reader then finds its zero bytes.
                    Decoding{"Utf16WithoutAMarkAsItIs", std::string("v\0 \0", 4), std::string("v\0 \0", 4)}),
    [](const testing::TestParamInfo<Decoding>& info) { return std::string(info.param.name); });

class KeepsValidUtf8 : public testing::TestWithParam<Decoding> {};

TEST_P(KeepsValidUtf8, ReplacingEveryOtherByte) { EXPECT_EQ(ValidUtf8(GetParam().bytes), GetParam().text); }

// Replacement goes byte by byte, not once per bad sequence: ED A0 80, which would encode the
// surrogate D800, gives three marks, and the cut-off E4 B8 gives two. F4 90 80 80 would be 110000
// hex, just past the last code point.
INSTANTIATE_TEST_SUITE_P(TextDecoding, KeepsValidUtf8,
                         testing::Values(Decoding{"ValidAsItIs", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
                                                  "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
                                         Decoding{"Latin1", "caf\xE9", "caf\xEF\xBF\xBD"},
                                         Decoding{"Overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         Decoding{"Surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         Decoding{"BeyondUnicode", "\xF4\x90\x80\x80",
                                                  "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         Decoding{"CutShort", "a\xE4\xB8", "a\xEF\xBF\xBD\xEF\xBF\xBD"}),
                         [](const testing::TestParamInfo<Decoding>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolm::zgxhost
