// A slot of each constant family called through the driver's table by position, as the host
// calls it, against a plain indirect call of an empty function of the same convention,
// arguments and result.
#include <cstdint>
#include <type_traits>

#include "bench/side_by_side.h"
#include "host/driver_interface.h"
#include "module/exports.h"
#include "platform/platform.h"

namespace tolm::bench {
namespace {

// MeasureCost is given this same count, so each part's loop must make exactly this many calls for
// ns_per_call to hold.
constexpr std::uint32_t kCallsPerRun = 1'000;

// The object is an explicit first parameter, so a table entry can be called without a member
// function pointer. Result and Words must match the slot's real signature, since the cast in
// TableEntry checks nothing.
template <typename Result, typename... Words>
using SlotFunction = Result(TOLM_THISCALL*)(void* self, Words...);

template <typename Result, typename... Words>
__attribute__((noinline)) Result TOLM_THISCALL EmptyFunction(void*, Words...) {
    return Result();
}

// The table is read at every call, as a virtual call reads it.
template <typename Result, typename... Words>
SlotFunction<Result, Words...> TableEntry(const void* object, unsigned slot) {
    // The object's first word points to the table, so slot 2 reads the third pointer in it.
    return reinterpret_cast<SlotFunction<Result, Words...>>((*static_cast<void* const* const*>(object))[slot]);
}

template <typename Result, typename... Words>
void Call(SlotFunction<Result, Words...> function, void* self) {
    // A void result cannot be handed to DoNotOptimize, so that case is only called.
    if constexpr (std::is_void_v<Result>) {
        function(self, Words{}...);
    } else {
        benchmark::DoNotOptimize(function(self, Words{}...));
    }
}

template <typename Result, typename... Words>
void SlotCase(benchmark::State& state, unsigned slot) {
    DriverInterface* driver = ZGX_CreateDriver();
    void* self = driver;
    SlotFunction<Result, Words...> empty = &EmptyFunction<Result, Words...>;
    // Hides both pointers' values from the compiler, which could otherwise resolve the targets and
    // drop the indirect calls being compared.
    benchmark::DoNotOptimize(self);
    benchmark::DoNotOptimize(empty);

    const Part bySlot{"slot", [&] {
                          for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                              Call<Result, Words...>(TableEntry<Result, Words...>(self, slot), self);
                          }
                      }};
    const Part emptyCall{"empty_call", [&] {
                             for (std::uint32_t i = 0; i < kCallsPerRun; ++i) Call<Result, Words...>(empty, self);
                         }};
    MeasureCost(state, kCallsPerRun, bySlot, {emptyCall});
    ZGX_DeleteDriver(&driver);
}

template <typename Result, typename... Words>
void Register(const char* name, unsigned slot) {
    // Manual time, because the library's own clock would span both parts of an iteration.
    benchmark::RegisterBenchmark(name, SlotCase<Result, Words...>, slot)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

// Initializing this constant registers the cases before main runs. The Word count after each
// result type is the slot's argument count.
[[maybe_unused]] const bool kRegistered = [] {
    Register<std::uint32_t>("SlotByPosition/returns_0:slot2", 2);
    Register<std::uint32_t, Word, Word, Word>("SlotByPosition/returns_1:slot157", 157);
    Register<void, Word, Word, Word>("SlotByPosition/returns_nothing:slot36", 36);
    Register<std::uint32_t, Word, Word, Word, Word>("SlotByPosition/returns_0x12345678:slot131", 131);
    return true;
}();

}  // namespace
}  // namespace tolm::bench
