// A trace line as it reaches the debugger output: numbers and addresses in their forms, the
// module's prefix, one line feed, and a line too long for its buffer cut visibly.
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/standin_control.h"
#include "trace/trace_line.h"

namespace tolm::trace {
namespace {

// Clears the output first, so the answer holds this one line alone. The parameter is a plain
// function pointer, so a lambda passed here cannot capture anything.
std::string Written(void (*fill)(TraceLine&)) {
    StandInClearDebugOutput();
    TraceLine line;
    fill(line);
    line.Write();
    return StandInDebugOutput();
}

TEST(TraceLine, NumbersBelow65536AreDecimalAndLargerOnesHexadecimal) {
    struct Case {
        std::uint32_t value;
        const char* text;
    };
    // The pair 65535 and 65536 pins the switch between the two forms. The loop repeats the steps
    // of Written because its lambda would have to capture c.
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{65535, "65535"}, Case{65536, "0x10000"},
                          Case{0x12345678, "0x12345678"}, Case{0xFFFFFFFF, "0xffffffff"}}) {
        StandInClearDebugOutput();
        TraceLine line;
        line.Number(c.value);
        line.Write();
        EXPECT_EQ(std::string(StandInDebugOutput()), std::string("Tolm.dll: ") + c.text + "\n") << c.value;
    }
}

TEST(TraceLine, AddressesHaveEightDigitsAndNullIsNamed) {
    EXPECT_EQ(Written([](TraceLine& line) {
                  // A short address is padded with zeros, 0x1234 to 0x00001234, which keeps every
                  // non-null address ten characters long.
                  line.Address(reinterpret_cast<const void*>(std::uintptr_t{0x1234}));
                  line.Text(" ");
                  line.Address(nullptr);
                  line.Text(" ");
                  line.Address(reinterpret_cast<const void*>(std::uintptr_t{0xFFFFFFF0}));
              }),
              "Tolm.dll: 0x00001234 null 0xfffffff0\n");
}

TEST(TraceLine, TooLongALineIsCutAndEndsInAnEllipsis) {
    const std::string written = Written([](TraceLine& line) {
        // A thousand characters, over three times the limit checked below.
        for (int i = 0; i < 100; ++i) line.Text("0123456789");
    });
    EXPECT_EQ(written.rfind("Tolm.dll: 0123456789", 0), 0u);
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(written.substr(written.size() - 4), "...\n");
    // At most 319 characters, which with the terminating zero make 320.
    EXPECT_LT(written.size(), 320u) << "the line and its terminating zero fit the fixed buffer";
    EXPECT_EQ(written.find('\n'), written.size() - 1) << "one line";
}

}  // namespace
}  // namespace tolm::trace
