#pragma once
// How the host's two slot interfaces are written down: each is one list, one line for each slot, from
// which the interface, the module's implementation and the tracing build's wrapper are all
// generated, so the three cannot drift apart. A list is a macro that applies X to every slot:
//
//   X(slot, name, result, parameters, answer)
//
//   slot        the position in the table, 0 first; the lines stand in this order
//   parameters  the argument types in parentheses, each one 32-bit word, at most eight
//   answer      what this module answers: Answers(value) for a constant, Nothing for a void
//               slot that does nothing, Worked for a slot with a body of its own
#include <cstddef>

// The number of types in a parameter list, 0 to 8.
#define TOLM_SLOT_ARITY_(t1, t2, t3, t4, t5, t6, t7, t8, count, ...) count
#define TOLM_SLOT_ARITY(...) TOLM_SLOT_ARITY_(__VA_OPT__(__VA_ARGS__, ) 8, 7, 6, 5, 4, 3, 2, 1, 0)

#define TOLM_SLOT_PASTE_(a, b) a##b
#define TOLM_SLOT_PASTE(a, b) TOLM_SLOT_PASTE_(a, b)

// `name(TOLM_SLOT_NAMED parameters)` gives the parameters the names a1 to a8 ...
#define TOLM_SLOT_NAMED(...) TOLM_SLOT_PASTE(TOLM_SLOT_NAMED_, TOLM_SLOT_ARITY(__VA_ARGS__))(__VA_ARGS__)
#define TOLM_SLOT_NAMED_0()
#define TOLM_SLOT_NAMED_1(t1) t1 a1
#define TOLM_SLOT_NAMED_2(t1, t2) t1 a1, t2 a2
#define TOLM_SLOT_NAMED_3(t1, t2, t3) t1 a1, t2 a2, t3 a3
#define TOLM_SLOT_NAMED_4(t1, t2, t3, t4) t1 a1, t2 a2, t3 a3, t4 a4
#define TOLM_SLOT_NAMED_5(t1, t2, t3, t4, t5) t1 a1, t2 a2, t3 a3, t4 a4, t5 a5
#define TOLM_SLOT_NAMED_6(t1, t2, t3, t4, t5, t6) t1 a1, t2 a2, t3 a3, t4 a4, t5 a5, t6 a6
#define TOLM_SLOT_NAMED_7(t1, t2, t3, t4, t5, t6, t7) t1 a1, t2 a2, t3 a3, t4 a4, t5 a5, t6 a6, t7 a7
#define TOLM_SLOT_NAMED_8(t1, t2, t3, t4, t5, t6, t7, t8) t1 a1, t2 a2, t3 a3, t4 a4, t5 a5, t6 a6, t7 a7, t8 a8

// ... and `TOLM_SLOT_ARGUMENTS parameters` passes them on by those names.
#define TOLM_SLOT_ARGUMENTS(...) TOLM_SLOT_PASTE(TOLM_SLOT_ARGUMENTS_, TOLM_SLOT_ARITY(__VA_ARGS__))
#define TOLM_SLOT_ARGUMENTS_0
#define TOLM_SLOT_ARGUMENTS_1 a1
#define TOLM_SLOT_ARGUMENTS_2 a1, a2
#define TOLM_SLOT_ARGUMENTS_3 a1, a2, a3
#define TOLM_SLOT_ARGUMENTS_4 a1, a2, a3, a4
#define TOLM_SLOT_ARGUMENTS_5 a1, a2, a3, a4, a5
#define TOLM_SLOT_ARGUMENTS_6 a1, a2, a3, a4, a5, a6
#define TOLM_SLOT_ARGUMENTS_7 a1, a2, a3, a4, a5, a6, a7
#define TOLM_SLOT_ARGUMENTS_8 a1, a2, a3, a4, a5, a6, a7, a8

// The same after a comma, or nothing for a slot without arguments.
#define TOLM_SLOT_MORE_ARGUMENTS(...) __VA_OPT__(, TOLM_SLOT_ARGUMENTS(__VA_ARGS__))

// A slot of the interface, as the host sees it.
#define TOLM_SLOT_INTERFACE(slot, name, result, parameters, answer) virtual result TOLM_THISCALL name parameters = 0;

// A slot of the module's implementation: a constant's whole body on its line; a worked slot is
// only declared, its body is in the implementation's source.
#define TOLM_SLOT_IMPLEMENTATION(slot, name, result, parameters, answer) \
    result TOLM_THISCALL name parameters override TOLM_SLOT_BODY_##answer
#define TOLM_SLOT_BODY_Answers(value) \
    { return value; }
#define TOLM_SLOT_BODY_Nothing \
    {}
#define TOLM_SLOT_BODY_Worked ;

// One entry of a table of the slots' positions, to check that the lines stand in slot order.
#define TOLM_SLOT_POSITION(slot, name, result, parameters, answer) slot,

namespace tolm {

// True when the list's positions run 0, 1, 2, ... without a gap.
template <std::size_t Count>
constexpr bool InSlotOrder(const unsigned (&positions)[Count]) {
    for (std::size_t i = 0; i < Count; ++i) {
        if (positions[i] != i) return false;
    }
    return true;
}

}  // namespace tolm
