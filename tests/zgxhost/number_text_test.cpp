// The one reading of numbers that mesh files and the camera share: the plain decimals that it
// reads without the general parser come out bit for bit as that parser gives them, and what
// is refused is named.
#include "tools/zgxhost/text/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>

namespace tolm::zgxhost {
namespace {

// Comparing bits tells -0 from 0, which == on floats would take as equal.
std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float Parsed(const std::string& text) {
    float value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST(ReadFloat, PlainDecimalsReadAsTheGeneralParserReadsThem) {
    // 16777217 is 2^24 + 1, the first whole number that a float cannot hold; it lies halfway
    // between two floats and rounds to 16777216.
    std::vector<std::string> texts = {"0",           "-0",   "16777216",  "16777217",     "123456789",
                                      "0.1",         "-0.3", "3.4028235", "0.0000000001", "0.00000000001",
                                      "9.999999999", "1.5",  "007.50",    "+2.25"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20);
    for (int i = 0; i < 50000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 10);
        std::string text = random() % 2 ? "-" : "";
        // A point at 0 or at `digits` is never written, which leaves a whole number. With 3
        // digits, 1 gives "d.dd" and 2 gives "dd.d", so a digit stands at both ends.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        float value = -1;
        ASSERT_EQ(ReadFloat(text, value), "") << text;
        // std::from_chars takes no leading plus, so it is dropped for the general parser only.
        const std::string general = text[0] == '+' ? text.substr(1) : text;
        ASSERT_EQ(Bits(value), Bits(Parsed(general))) << text;
    }
}

TEST(ReadFloat, NamesWhatItRefuses) {
    // 1e39 would still fit a double, while -1e400 would not; both must get the same answer. "0x10"
    // and "1.2.3" begin with a readable number, so the whole text has to be used up.
    const struct {
        const char* text;
        const char* failure;
    } cases[] = {
        {"1e39", "'1e39' is too large for a 32-bit float (at most 3.4e38)"},
        {"-1e400", "'-1e400' is too large for a 32-bit float (at most 3.4e38)"},
        {"0x10", "'0x10' is not a number"},
        {"", "'' is not a number"},
        {"1.2.3", "'1.2.3' is not a number"},
        {"--1", "'--1' is not a number"},
        {"inf", "'inf' is not a finite number"},
        {"nan", "'nan' is not a finite number"},
    };
    for (const auto& c : cases) {
        float value = 0;
        EXPECT_EQ(ReadFloat(c.text, value), c.failure) << c.text;
    }
    // 1e-50 is below the smallest subnormal float, about 1.4e-45, and is read as zero, not
    // refused. Starting at 1 shows that the zero was stored.
    float tiny = 1;
    EXPECT_EQ(ReadFloat("1e-50", tiny), "");
    EXPECT_EQ(tiny, 0.0f);
}

}  // namespace
}  // namespace tolm::zgxhost
