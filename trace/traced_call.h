#pragma once
// A call traced as it passes: the call runs first, exactly as without tracing, and then one
// line says what came in and what went back: "#12 driver slot 81 ReleaseVertexBlock(0x00a1b2c8,
// 0x00a1b300) returns nothing". The arguments are described after the call, by the Values
// type's Argument and Answer overloads, which read only fields of a record that the module
// reads when it uses the record. The default build compiles the call alone.
#include <cstdint>
#include <type_traits>

#include "host/slot_list.h"
#include "trace/call_sites.h"
#include "trace/trace_line.h"

namespace tolm::trace {

// Numbers and addresses, as the two interfaces mostly pass them.
struct NumbersAndAddresses {
    static void Argument(TraceLine& line, std::uint32_t value) { line.Number(value); }
    static void Argument(TraceLine& line, const void* pointer) { line.Address(pointer); }
    static void Answer(TraceLine& line, std::uint32_t value) { line.Number(value); }
    static void Answer(TraceLine& line, const void* pointer) { line.Address(pointer); }
    // A float needs the floating-point guard of a Values type that knows it.
    static void Answer(TraceLine& line, float value) = delete;
};

template <typename Values, typename Call, typename... Arguments>
std::invoke_result_t<Call&> Traced(const CallSite& site, Call&& call, const Arguments&... arguments) {
#if defined(TOLM_TRACE)
    auto describeArguments = [&](TraceLine& line) {
        [[maybe_unused]] bool first = true;
        ((first ? void() : line.Text(", "), first = false, Values::Argument(line, arguments)), ...);
    };
    auto writeLine = [&](auto describeAnswer) {
        TraceLine line;
        StartCallLine(line, site);
        describeArguments(line);
        describeAnswer(line);
        line.Write();
    };
    if constexpr (std::is_void_v<std::invoke_result_t<Call&>>) {
        call();
        writeLine([](TraceLine& line) { line.Text(") returns nothing"); });
    } else {
        auto answer = call();
        writeLine([&](TraceLine& line) {
            line.Text(") returns ");
            Values::Answer(line, answer);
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

// A slot of a tracing class derived from `base`, for one line of a slot list (host/slot_list.h):
// the base's own slot runs, then the line is written.
#define TOLM_TRACED_SLOT(base, values, where, slot, name, result, parameters, answer)             \
    result TOLM_THISCALL name(TOLM_SLOT_NAMED parameters) override {                              \
        return ::tolm::trace::Traced<values>({::tolm::trace::Interface::where, slot, this}, [&] { \
            return base::name(TOLM_SLOT_ARGUMENTS parameters);                                    \
        } TOLM_SLOT_MORE_ARGUMENTS parameters);                                                   \
    }
