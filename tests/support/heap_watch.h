#pragma once
// Watches the Linux stand-in's process heap while an instance lives: the blocks given back,
// in order, each with the number of host-library calls made by then, so a test sees frees and
// host calls interleaved. Only one instance may live at a time: the stand-in has one observer.
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/linux/standin_control.h"
#include "tools/host_library/recorded_calls.h"

namespace tolm::test {

struct ObservedFree {
    void* block;
    std::uint32_t hostCallsBefore;

    bool operator==(const ObservedFree&) const = default;
    friend void PrintTo(const ObservedFree& free, std::ostream* out) {
        *out << free.block << " after " << free.hostCallsBefore << " host calls";
    }
};

class HeapWatch {
public:
    HeapWatch() {
        Frees().clear();
        StandInObserveHeapFrees(&Remember);
    }
    ~HeapWatch() { StandInObserveHeapFrees(nullptr); }
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    static const std::vector<ObservedFree>& Seen() { return Frees(); }
    static void Forget() { Frees().clear(); }

    static std::vector<void*> Blocks() {
        std::vector<void*> blocks;
        for (const ObservedFree& free : Frees()) blocks.push_back(free.block);
        return blocks;
    }

    // The blocks freed since the last call, forgotten once handed out.
    static std::vector<void*> Take() {
        std::vector<void*> blocks = Blocks();
        Forget();
        return blocks;
    }

private:
    static std::vector<ObservedFree>& Frees() {
        static std::vector<ObservedFree> frees;
        return frees;
    }
    static bool Remember(void* block) {
        Frees().push_back({block, MirvRecordedCallCount()});
        return true;
    }
};

}  // namespace tolm::test
