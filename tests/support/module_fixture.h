#pragma once
// A fresh module with its driver made, and an empty record of host calls.
#include <gtest/gtest.h>

#include "host/driver_interface.h"
#include "tests/support/loaded_module.h"
#include "tools/host_library/recorded_calls.h"

namespace tolm::test {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.Loaded()) << module.Error();
        ASSERT_NE(module.createDriver, nullptr);
        ASSERT_NE(module.deleteDriver, nullptr);
        driver = module.createDriver();
        ASSERT_NE(driver, nullptr);
        MirvClearRecord();
    }

    void TearDown() override {
        if (driver != nullptr) module.deleteDriver(&driver);
    }

    LoadedModule module;
    DriverInterface* driver = nullptr;
};

}  // namespace tolm::test
