#pragma once
// The blocks given back to the Linux stand-in's process heap, in order, while an instance
// lives. Only one instance may live at a time: the stand-in has one observer.
#include <utility>
#include <vector>

#include "platform/linux/standin_control.h"

namespace tolm::test {

class HeapFrees {
public:
    HeapFrees() {
        Seen().clear();
        StandInObserveHeapFrees(&Remember);
    }
    ~HeapFrees() { StandInObserveHeapFrees(nullptr); }
    HeapFrees(const HeapFrees&) = delete;
    HeapFrees& operator=(const HeapFrees&) = delete;

    // What was freed since the last call.
    std::vector<void*> Take() { return std::exchange(Seen(), {}); }

private:
    static std::vector<void*>& Seen() {
        static std::vector<void*> blocks;
        return blocks;
    }
    static void Remember(void* block) { Seen().push_back(block); }
};

}  // namespace tolm::test
