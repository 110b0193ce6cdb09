// The entry point, called directly: it records the process heap on every call, answers 1
// for every reason, and writes the leaks-check line at process detach only.
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/standin_control.h"
#include "platform/process_heap.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace tolm::test {
namespace {

TEST(EntryPoint, AnswersOneAndRecordsTheProcessHeapForEveryReason) {
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
        processHeap = nullptr;
        StandInClearDebugOutput();
        EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << "reason " << reason;
        EXPECT_EQ(processHeap, GetProcessHeap()) << "reason " << reason;
        const std::string expected = reason == DLL_PROCESS_DETACH ? "Tolm.dll: Leaks check\n" : "";
        EXPECT_EQ(StandInDebugOutput(), expected) << "reason " << reason;
    }
}

}  // namespace
}  // namespace tolm::test
