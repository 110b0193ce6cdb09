// The Linux stand-in's debugger output behaves as the Windows one does where the module can
// tell: OutputDebugStringA changes the thread's last error, so that a traced call that fails to
// restore it fails natively too; and the text kept is bounded, so that a long traced soak does
// not run out of memory.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/standin_control.h"
#include "platform/platform.h"

namespace tolm::test {
namespace {

TEST(StandInDebugOutputTest, SetsTheLastErrorAsWineDoesWithoutADebugger) {
    SetLastError(0x2A2A);
    OutputDebugStringA("Tolm.dll: a line\n");
    EXPECT_EQ(GetLastError(), 2u);
    StandInClearDebugOutput();
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(StandInDebugOutputTest, KeepsTheMostRecentWholeLinesWithinItsBudgetAndCountsTheRest) {
    constexpr int kLines = 50000;  // 64 bytes each: three times the budget
    StandInClearDebugOutput();
    for (int i = 0; i < kLines; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "Tolm.dll: #%06d driver slot 2 Slot2() returns 1 .............\n", i);
        ASSERT_EQ(std::string(line).size(), 64u);
        OutputDebugStringA(line);
    }
    const std::string output = StandInDebugOutput();
    const long dropped = StandInDroppedDebugLines();
    EXPECT_LE(output.size(), (std::size_t{1} << 20) + 64);
    ASSERT_GT(dropped, 0);
    const std::vector<std::string> lines = LinesOf(output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "(" + std::to_string(dropped) + " earlier lines of debugger output dropped)");
    // Every line kept is whole, and they run without a gap up to the last one written.
    EXPECT_EQ(static_cast<long>(lines.size()) - 1 + dropped, kLines);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "#%06ld ", dropped + static_cast<long>(i) - 1);
        ASSERT_EQ(lines[i].rfind(std::string("Tolm.dll: ") + expected, 0), 0u) << "line " << i << ": " << lines[i];
    }
    StandInClearDebugOutput();
    EXPECT_STREQ(StandInDebugOutput(), "");
    EXPECT_EQ(StandInDroppedDebugLines(), 0);
}

TEST(StandInDebugOutputTest, KeepsEverythingWithinTheBudgetUnmarked) {
    StandInClearDebugOutput();
    OutputDebugStringA("Tolm.dll: one\n");
    OutputDebugStringA("Tolm.dll: two\n");
    EXPECT_STREQ(StandInDebugOutput(), "Tolm.dll: one\nTolm.dll: two\n");
    EXPECT_EQ(StandInDroppedDebugLines(), 0);
    StandInClearDebugOutput();
}

}  // namespace
}  // namespace tolm::test
