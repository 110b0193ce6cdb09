// The module's life as the native loader runs it, watched through the platform stand-in:
// where the driver's memory comes from, allocation failure, and the unload line.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/driver_interface.h"
#include "host/setup_record.h"
#include "platform/linux/standin_control.h"
#include "tests/support/loaded_module.h"
#include "tools/host_library/recorded_calls.h"

namespace tolm::test {
namespace {

// Holds the module by pointer so that a test can unload it and load it again while it runs.
class ModuleLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Done before loading, so that the counts cover the load itself.
        StandInResetCounters();
        module = std::make_unique<LoadedModule>();
        ASSERT_TRUE(module->Loaded()) << module->Error();
        MirvClearRecord();
    }

    // Turns off a planned failure even if a test ends early, so that it cannot hit the next test.
    void TearDown() override { StandInFailAllocation(-1); }

    std::unique_ptr<LoadedModule> module;
};

TEST_F(ModuleLifecycleTest, DriverComesFromTheModulesOwnAllocator) {
    const long heapBefore = StandInLiveHeapBlocks();
    DriverInterface* driver = module->createDriver();
    // Gives the driver that already exists and adds no count: the single deleteDriver below frees
    // it.
    module->createDriver();
    EXPECT_EQ(StandInLiveModuleBlocks(), 1) << "one driver, however many callers";
    EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore) << "never from the process heap";
    module->deleteDriver(&driver);
    EXPECT_EQ(StandInLiveModuleBlocks(), 0);
}

TEST_F(ModuleLifecycleTest, DriverWithoutMemoryIsNullAndALaterCallTriesAgain) {
    // 0 fails the next allocation and no later one, so the second createDriver needs no reset.
    StandInFailAllocation(0);
    EXPECT_EQ(module->createDriver(), nullptr);
    EXPECT_EQ(StandInLiveModuleBlocks(), 0);
    EXPECT_EQ(MirvRecordedCallCount(), 0u) << "nothing is reported";

    DriverInterface* driver = module->createDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetDriverWord(), 0u);
    module->deleteDriver(&driver);
    EXPECT_EQ(MirvRecordedCallCount(), 0u) << "the failed attempt left no driver to misreport";
}

TEST_F(ModuleLifecycleTest, UnloadWritesTheLeaksCheckLineOnce) {
    DriverInterface* driver = module->createDriver();
    driver->DoEnumDevices(0, 0);
    module->deleteDriver(&driver);
    EXPECT_STREQ(StandInDebugOutput(), "") << "nothing before unload";
    module->Unload();
    // The whole text is compared, so a second line from the unload would fail.
    EXPECT_EQ(std::string(StandInDebugOutput()), "Tolm.dll: Leaks check\n");
    EXPECT_EQ(StandInForeignHeapCalls(), 0);
}

TEST_F(ModuleLifecycleTest, ReloadStartsFromZeroedState) {
    DriverInterface* driver = module->createDriver();
    HostSetupRecord record{};
    record.setupValue = 1234;
    driver->Setup(&record);
    module->deleteDriver(&driver);
    // Assigning the new module directly would load it while the old one was still held, and the
    // state might not start afresh. Deleting the driver alone does not clear the setup value: the
    // fault injection session finds it again through a new driver.
    module.reset();  // unload before loading again
    module = std::make_unique<LoadedModule>();
    ASSERT_TRUE(module->Loaded());
    driver = module->createDriver();
    EXPECT_EQ(driver->GetSetupValue(), 0u);
    module->deleteDriver(&driver);
}

}  // namespace
}  // namespace tolm::test
