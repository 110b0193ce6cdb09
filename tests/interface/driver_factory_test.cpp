// The two exports: one driver per module, deleted only through the live pointer, misuse
// reported to the host; and the module-wide values that outlive the driver.
#include <cstring>

#include <gtest/gtest.h>

#include "driver/driver_settings.h"
#include "host/driver_interface.h"
#include "host/setup_record.h"
#include "tests/support/host_record.h"
#include "tests/support/loaded_module.h"

namespace tolm::test {
namespace {

// Drives the create and delete exports through the module each fixture holds, and judges them by
// the pointers handed out, by the caller's variable after a delete and by the host's record of
// calls. SetUp empties that record, so what a test counts later comes from its own calls. When its
// assertions hold, a test that creates a driver also deletes it before it ends.
class DriverFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test calls an export of
        // a module that did not load.
        ASSERT_TRUE(module.Loaded()) << module.Error();
        MirvClearRecord();
    }

    // Counts over everything recorded since the last MirvClearRecord, so a second call in one test
    // still includes the earlier reports.
    unsigned MisuseReports() {
        unsigned reports = 0;
        for (const RecordedHostCall& call : HostCalls()) reports += IsMisuseReport(call) ? 1 : 0;
        return reports;
    }

    LoadedModule module;
};

TEST_F(DriverFactoryTest, ExportsAreFoundByNameAndOrdinal) {
    EXPECT_NE(module.ExportByName("ZGX_CreateDriver"), nullptr);
    EXPECT_NE(module.ExportByName("ZGX_DeleteDriver"), nullptr);
#if defined(_WIN32)
    EXPECT_EQ(module.ExportByOrdinal(1), module.ExportByName("ZGX_CreateDriver"));
    EXPECT_EQ(module.ExportByOrdinal(2), module.ExportByName("ZGX_DeleteDriver"));
#endif
}

TEST_F(DriverFactoryTest, EveryCallerGetsTheSameDriver) {
    DriverInterface* first = module.createDriver();
    DriverInterface* second = module.createDriver();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // One delete ends the driver although it was asked for twice; second still holds the old
    // address and must not be used after this.
    module.deleteDriver(&first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(MisuseReports(), 0u);
}

TEST_F(DriverFactoryTest, DeletingTheLiveDriverEndsItForEveryHolder) {
    DriverInterface* driver = module.createDriver();
    DriverInterface* staleCopy = driver;
    module.deleteDriver(&driver);
    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(MisuseReports(), 0u);

    // The record is not cleared between the two deletes, so 0 reports above and 1 below tie the
    // report to this one.
    module.deleteDriver(&staleCopy);
    EXPECT_EQ(staleCopy, nullptr);
    EXPECT_EQ(MisuseReports(), 1u) << "a stale copy is reported, not freed twice";

    DriverInterface* fresh = module.createDriver();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetDriverWord(), 0u);
    module.deleteDriver(&fresh);
}

// Null counts as misuse only while a driver is live, as the next test shows. The check here is on
// every recorded host call, not just misuse reports.
TEST_F(DriverFactoryTest, NullVariableWithoutADriverIsNoMisuse) {
    DriverInterface* nothing = nullptr;
    module.deleteDriver(&nothing);
    EXPECT_EQ(nothing, nullptr);
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
}

// Each misuse in turn, on one live driver: a wrong delete must neither end the driver nor stop
// the next misuse from being reported.
TEST_F(DriverFactoryTest, MisusedDeleteIsReportedOnceAndKeepsTheLiveDriver) {
    DriverInterface* driver = module.createDriver();
    ASSERT_NE(driver, nullptr);
    // Two zeroed words in the test's own memory, checked again after the loop, so a delete that
    // wrote through the foreign pointer would show.
    std::uint32_t notADriver[2] = {};
    DriverInterface* nothing = nullptr;
    auto* foreign = reinterpret_cast<DriverInterface*>(notADriver);
    const struct {
        const char* what;
        DriverInterface** variable;
    } misuses[] = {
        {"a variable holding null", &nothing},
        {"a variable holding a pointer that is no driver", &foreign},
        {"no variable at all", nullptr},
    };
    for (const auto& misuse : misuses) {
        SCOPED_TRACE(misuse.what);
        // Cleared on each pass, so that the single call expected below belongs to this misuse
        // alone.
        MirvClearRecord();
        module.deleteDriver(misuse.variable);
        if (misuse.variable != nullptr) {
            EXPECT_EQ(*misuse.variable, nullptr) << "the variable is nulled";
        }
        const auto calls = HostCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(IsMisuseReport(calls[0]));
        // While a driver is live, create hands out that same one, so an equal pointer shows that
        // the wrong delete did not end it.
        EXPECT_EQ(module.createDriver(), driver) << "the driver stays live";
    }
    EXPECT_EQ(notADriver[0], 0u) << "what the foreign pointer points at is not the module's";
    EXPECT_EQ(notADriver[1], 0u);
    module.deleteDriver(&driver);
}

TEST_F(DriverFactoryTest, KeptValuesOutliveTheDriver) {
    DriverInterface* driver = module.createDriver();
    HostSetupRecord record{};
    record.setupValue = 0xA5A50001;
    SettingsBlock kept{};
    // The words run from 0x1000 to 0x1009, all different, so a dropped or swapped word fails the
    // comparison.
    for (std::uint32_t i = 0; i < 10; ++i) kept.words[i] = 0x1000 + i;
    driver->Setup(&record);
    driver->SetSettingsBlock(&kept);
    module.deleteDriver(&driver);

    driver = module.createDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetSetupValue(), 0xA5A50001u);
    // Starts zeroed, so it can match kept only if GetSettingsBlock fills it.
    SettingsBlock handedOut{};
    driver->GetSettingsBlock(&handedOut);
    EXPECT_EQ(std::memcmp(&handedOut, &kept, sizeof kept), 0);
    EXPECT_EQ(driver->GetDriverWord(), 0u);
    module.deleteDriver(&driver);
}

}  // namespace
}  // namespace tolm::test
