#pragma once
// A fresh module with its driver and one scene object, and the process heap's live blocks
// counted from there, through the Linux stand-in.
#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "platform/linux/standin_control.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {

class ObjectHeapTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        object = driver->CreateObject();
        ASSERT_NE(object, nullptr);
        heapBefore = StandInLiveHeapBlocks();
    }

    void TearDown() override {
        EXPECT_EQ(StandInForeignHeapCalls(), 0) << "every heap call names the process heap";
        ModuleTest::TearDown();
    }

    long HeapBlocksAdded() const { return StandInLiveHeapBlocks() - heapBefore; }

    ZGX_obj* object = nullptr;
    long heapBefore = 0;
};

}  // namespace tolm::test
