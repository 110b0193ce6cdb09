#pragma once
// A call traced as it passes: the call runs first, exactly as without tracing, and then one
// line says what came in and what went back: "#12 driver slot 81 ReleaseVertexBlock(0x00a1b2c8,
// 0x00a1b300) returns nothing". The arguments are described after the call, by the
// description type's Argument and Answer overloads, which read only fields of a record that
// the module reads when it uses the record. The default build compiles the call alone.
#include <cstdint>
#include <type_traits>

#include "host/slot_list.h"
#include "trace/call_recording.h"
#include "trace/call_sites.h"
#include "trace/flavour.h"
#include "trace/trace_line.h"

namespace tolm::trace {

// Numbers and addresses, as the two interfaces mostly pass them.
struct NumbersAndAddresses {
    static void Argument(TraceLine& line, std::uint32_t value) { line.Number(value); }
    static void Argument(TraceLine& line, const void* pointer) { line.Address(pointer); }
    static void Answer(TraceLine& line, std::uint32_t value) { line.Number(value); }
    static void Answer(TraceLine& line, const void* pointer) { line.Address(pointer); }
    // A float needs the floating-point guard of a description type that knows it.
    static void Answer(TraceLine& line, float value) = delete;
};

// Each argument by its own overload ...
template <typename Description, typename... Arguments>
void DescribeArguments(TraceLine& line, long, const Arguments&... arguments) {
    [[maybe_unused]] bool first = true;
    ((first ? void() : line.Text(", "), first = false, Description::Argument(line, arguments)), ...);
}

// ... unless the description type describes the slot's arguments together: whether a record is
// read at all may depend on another argument.
template <typename Description, typename... Arguments>
auto DescribeArguments(TraceLine& line, int, const Arguments&... arguments)
    -> decltype(Description::AllArguments(line, arguments...)) {
    Description::AllArguments(line, arguments...);
}

// An argument as the recording keeps it: a number, an address by its identity, or what the
// description type records of a record of its own.
template <typename Description, typename Argument>
void RecordArgumentOf(long, const Argument& argument) {
    RecordArgument(argument);
}

template <typename Description, typename Argument>
auto RecordArgumentOf(int, const Argument& argument) -> decltype(Description::Record(argument)) {
    Description::Record(argument);
}

template <typename Description, typename Call, typename... Arguments>
std::invoke_result_t<Call&> Traced(const CallSite& site, Call&& call, const Arguments&... arguments) {
#if TOLM_TRACE
    const bool recorded = BeginCallRecord(site);
    if (recorded) (RecordArgumentOf<Description>(0, arguments), ...);
    auto writeLine = [&](auto describeAnswer) {
        TraceLine line;
        if (recorded) line.NoteAddressesWith(AppendIdentity);
        const std::uint32_t number = StartCallLine(line, site);
        DescribeArguments<Description>(line, 0, arguments...);
        describeAnswer(line);
        if (recorded) EndCallRecord(number);
        line.Write();
    };
    if constexpr (std::is_void_v<std::invoke_result_t<Call&>>) {
        call();
        writeLine([](TraceLine& line) { line.Text(") returns nothing"); });
    } else {
        auto answer = call();
        if (recorded) RecordResult(answer);
        writeLine([&](TraceLine& line) {
            line.Text(") returns ");
            Description::Answer(line, answer);
        });
        return answer;
    }
#else
    (void)site;
    ((void)arguments, ...);
    return call();
#endif
}

}  // namespace tolm::trace

// The tracing build's wrapper of a class that implements one of the host's interfaces: `name`,
// derived from `base`, each of whose slots in the list `slots` (host/slot_list.h) runs the
// base's own and then writes its line, counted under Interface::`where` and described by
// `description`. It adds no state, so the host sees the base's bytes where it always did.
#define TOLM_TRACING_WRAPPER(name, base, where, description, slots)                               \
    class name final : public base {                                                              \
        using Wrapped = base;                                                                     \
        using Description = description;                                                          \
        static constexpr ::tolm::trace::Interface kWhere = ::tolm::trace::Interface::where;       \
                                                                                                  \
    public:                                                                                       \
        slots(TOLM_TRACED_SLOT)                                                                   \
    };                                                                                            \
    static_assert(sizeof(name) == sizeof(base), "the words the host shares stay where they are"); \
    static_assert(std::is_trivially_destructible_v<name>, "given back as the base is, nothing to clean up")

// One slot of a tracing wrapper, for one line of a slot list.
#define TOLM_TRACED_SLOT(slot, name, result, parameters, answer)              \
    result TOLM_THISCALL name(TOLM_SLOT_NAMED parameters) override {          \
        return ::tolm::trace::Traced<Description>({kWhere, slot, this}, [&] { \
            return Wrapped::name(TOLM_SLOT_ARGUMENTS parameters);             \
        } TOLM_SLOT_MORE_ARGUMENTS parameters);                               \
    }
