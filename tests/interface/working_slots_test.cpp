// The driver slots that do a little real work beyond answering with a constant.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "driver/driver_settings.h"
#include "host/setup_record.h"
#include "tests/support/host_record.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

using WorkingSlotsTest = ModuleTest;

// The arguments differ from call to call to show that they change neither answer nor text, and the
// repeated call shows that the message is not sent just once.
TEST_F(WorkingSlotsTest, EnumerationSlotsPassTheirTextOnEveryCall) {
    EXPECT_EQ(driver->DoEnumDevices(0, 0xFFFFFFFF), 1u);
    EXPECT_EQ(driver->DoEnumDevices(7, 7), 1u);
    EXPECT_EQ(driver->Free_ZGX_EnumDevices(0x12345678, 0), 1u);
    const auto calls = HostCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(IsMessage(calls[0], "TOLM: DoEnumDevices"));
    EXPECT_TRUE(IsMessage(calls[1], "TOLM: DoEnumDevices"));
    EXPECT_TRUE(IsMessage(calls[2], "TOLM: Free_ZGX_EnumDevices"));
}

TEST_F(WorkingSlotsTest, SetupKeepsOnlyTheWordAtOffset136) {
    EXPECT_EQ(driver->GetSetupValue(), 0u) << "zero before any Setup";
    HostSetupRecord record{};
    // Filling the rest with 0xEE makes a value taken from the wrong place show up as something
    // other than 0x89ABCDEF.
    std::memset(record.hostData, 0xEE, sizeof record.hostData);
    record.setupValue = 0x89ABCDEF;
    EXPECT_EQ(driver->Setup(&record), 1u);
    EXPECT_EQ(driver->GetSetupValue(), 0x89ABCDEFu);

    std::memset(record.hostData, 0x11, sizeof record.hostData);
    driver->Setup(&record);
    EXPECT_EQ(driver->GetSetupValue(), 0x89ABCDEFu) << "other bytes of the record do not matter";
}

TEST_F(WorkingSlotsTest, SettingsBlockIsKeptWholeAndHandedOutExactly) {
    // 41 bytes at the destination: the 41st must survive.
    unsigned char destination[41];
    // Ten 4-byte words fill indices 0 to 39. The 0xCC fill shows both that zeros are really
    // written there and that index 40 is not touched.
    std::memset(destination, 0xCC, sizeof destination);
    driver->GetSettingsBlock(reinterpret_cast<SettingsBlock*>(destination));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(destination[i], 0) << "zero before any SetSettingsBlock, byte " << i;
    EXPECT_EQ(destination[40], 0xCC);

    SettingsBlock first{}, second{};
    for (std::uint32_t i = 0; i < 10; ++i) {
        first.words[i] = i;
        // Each word differs from the one in first, so a word left over from the earlier block
        // would show: word 9 is 0xF000001B here and 9 there.
        second.words[i] = 0xF0000000 | (i * 3);
    }
    driver->SetSettingsBlock(&first);
    driver->SetSettingsBlock(&second);
    std::memset(destination, 0xCC, sizeof destination);
    driver->GetSettingsBlock(reinterpret_cast<SettingsBlock*>(destination));
    EXPECT_EQ(std::memcmp(destination, &second, sizeof second), 0);
    EXPECT_EQ(destination[40], 0xCC);
}

TEST_F(WorkingSlotsTest, DeviceNameIsCopiedWithItsZeroAndNothingMore) {
    char buffer[32];
    for (std::uint32_t ignored : {0u, 5u, 0xFFFFFFFFu}) {
        std::memset(buffer, 0xFF, sizeof buffer);
        // The name has 14 characters and the returned length counts its closing zero, hence 15.
        EXPECT_EQ(driver->CopyDeviceName(buffer, ignored), 15u);
        EXPECT_EQ(std::memcmp(buffer, "MaroFakeDevice", 15), 0);
        // Plain char may be signed, where 0xFF reads as -1 and would not equal 255.
        for (std::size_t i = 15; i < sizeof buffer; ++i) EXPECT_EQ(static_cast<unsigned char>(buffer[i]), 0xFF);
    }
}

TEST_F(WorkingSlotsTest, ViewportFloatsAreWrittenInArgumentOrder) {
    float x = -1, y = -1, width = -1, height = -1;
    driver->Slot28(&x, &y, &width, &height);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(width, 640.0f);
    EXPECT_EQ(height, 480.0f);

    float same = -1;
    // With one address for all four, the last write stays: 0, 0, 640, then 480. Writing height
    // before width would leave 640.
    driver->Slot28(&same, &same, &same, &same);
    EXPECT_EQ(same, 480.0f);
}

TEST_F(WorkingSlotsTest, DriverNameIsFixedText) {
    const char* name = driver->GetDriverName();
    // Compares addresses, not text, so a fresh copy for each call would fail.
    EXPECT_EQ(name, driver->GetDriverName());
    EXPECT_STREQ(name, "Faked driver");
}

}  // namespace
}  // namespace tolm::test
