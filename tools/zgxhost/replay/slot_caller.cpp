/*
 * Builds two constant tables at compile time, one entry per slot of the driver and object slot
 * lists, each deduced from the slot's C++ signature alone. The query functions hand out a field of
 * an entry. CallSlot uses the entry to check the argument count and to choose the return type it
 * calls through. Exports have no table, so RecordHandedOut and IdentityHandedOut answer for them
 * before they reach ShapeOf. Nothing here changes at run time, so the functions can be called in
 * any order.
 */
#include "tools/zgxhost/replay/slot_caller.h"

#include <array>
#include <bit>
#include <type_traits>
#include <utility>

#include "host/camera_desc.h"
#include "host/driver_slots.h"
#include "host/matrix4.h"
#include "host/object_slots.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

// Chooses the type that CallSlot calls through. 32-bit x86 returns a float on the x87 stack but a
// word or an address in EAX, so a float slot called as a word would yield a stale register and
// leave its result on the x87 stack.
enum class Answer { Nothing, Word, Address, Float };

template <typename Result>
constexpr Answer AnswerOf() {
    if constexpr (std::is_void_v<Result>) {
        return Answer::Nothing;
    } else if constexpr (std::is_same_v<Result, float>) {
        return Answer::Float;
    } else if constexpr (std::is_pointer_v<Result>) {
        return Answer::Address;
    } else {
        return Answer::Word;
    }
}

template <typename Type>
constexpr Parameter ParameterKind() {
    // Tested before the general pointer case, which would otherwise class a scene object as an
    // address of words.
    if constexpr (std::is_same_v<std::remove_cv_t<Type>, ZGX_obj*>) {
        return Parameter::Object;
    } else if constexpr (std::is_pointer_v<Type>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<Type>>;
        // The pointee's const is stripped first, so char* and const char* both give Address, while
        // const float* gives WordsAddress.
        return std::is_void_v<Pointee> || std::is_same_v<Pointee, char> ||
                       std::is_same_v<Pointee, unsigned char>
                   ? Parameter::Address
                   : Parameter::WordsAddress;
    } else {
        return Parameter::Word;
    }
}

// A record's size needs its type complete: a slot that comes to hand out a new record fails to
// compile here until its header is included.
template <typename Result>
constexpr HandedOutRecord RecordOf() {
    if constexpr (!std::is_pointer_v<Result>) {
        return {};
    } else {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<Result>>;
        if constexpr (std::is_same_v<Pointee, char>) {
            // The size stays 0 because a text's length is known only by reading up to its
            // terminating zero.
            return {HandedOutRecord::Shape::Text, 0};
        } else if constexpr (!std::is_class_v<Pointee> || std::is_same_v<Pointee, ZGX_obj> ||
                             std::is_same_v<Pointee, VertexBlock>) {
            // A pointer to a plain number, such as float*, ends here too: its type does not say
            // how many numbers follow. The two identity types are ruled out before sizeof is
            // reached, so they need not be complete.
            return {};
        } else {
            return {HandedOutRecord::Shape::Fixed, sizeof(Pointee)};
        }
    }
}

// The kind of identity that a slot's answer is: a scene object, a vertex block, a record of the
// module's; Null for an answer that names no new identity (a host address, a word).
template <typename Result>
constexpr recording::ValueKind IdentityOf() {
    using recording::ValueKind;
    if constexpr (!std::is_pointer_v<Result>) {
        return ValueKind::Null;
    } else {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<Result>>;
        if constexpr (std::is_same_v<Pointee, ZGX_obj>) {
            return ValueKind::Object;
        } else if constexpr (std::is_same_v<Pointee, VertexBlock>) {
            return ValueKind::Block;
        } else {
            // Follows RecordOf, so that the two agree: a text or a fixed record is a ModuleRecord,
            // while void* or float* gives Null.
            return RecordOf<Result>().shape == HandedOutRecord::Shape::None ? ValueKind::Null
                                                                            : ValueKind::ModuleRecord;
        }
    }
}

template <typename Function>
struct ParametersOfType;
template <typename Result, typename... Types>
struct ParametersOfType<Result(Types...)> {
    // The kinds array has room for eight, so a slot with more parameters fails to compile. With
    // fewer, the rest are zero-filled and read as Parameter::Word, so only the first `count`
    // entries mean anything.
    static constexpr SlotParameters kParameters{
        sizeof...(Types), {ParameterKind<Types>()...}, [] {
            // The comma fold runs from left to right, so i is the parameter's position: (float*,
            // unsigned, float*) sets bits 0 and 2, which gives 5.
            std::uint32_t bits = 0;
            unsigned i = 0;
            ((bits |= (ParameterKind<Types>() == Parameter::WordsAddress ? 1u : 0u) << i++), ...);
            return bits;
        }()};
};

struct SlotShape {
    Answer answer;
    SlotParameters parameters;
    HandedOutRecord record;
    recording::ValueKind identity;
};

// Only the result and the parenthesised parameters are used; set side by side they form a function
// type. The slot number is ignored and an entry's place in the list becomes its index, so the
// lists must keep the order of the real tables.
#define TOLM_REPLAY_SLOT_SHAPE(slot, name, result, parameters, answer) \
    {AnswerOf<result>(), ParametersOfType<result parameters>::kParameters, RecordOf<result>(), IdentityOf<result>()},
constexpr SlotShape kDriverShapes[] = {TOLM_DRIVER_SLOTS(TOLM_REPLAY_SLOT_SHAPE)};
constexpr SlotShape kObjectShapes[] = {TOLM_OBJECT_SLOTS(TOLM_REPLAY_SLOT_SHAPE)};
#undef TOLM_REPLAY_SLOT_SHAPE

// Anything but Driver reads the object table, and the slot is not checked against the table's
// length: callers must pass a slot that the list has.
const SlotShape& ShapeOf(recording::Interface where, unsigned slot) {
    return where == recording::Interface::Driver ? kDriverShapes[slot] : kObjectShapes[slot];
}

// Repeats std::uint32_t once per index, which gives a function type with exactly as many
// parameters as words. The number must match the slot's own, because under thiscall the callee
// removes its stack arguments. A float argument travels as its bits in one word.
template <typename Result, std::size_t... I>
Result CallWith(void* object, void* function, const std::uint32_t* words, std::index_sequence<I...>) {
    using Slot = Result(__attribute__((thiscall))*)(void*, decltype((void)I, std::uint32_t())...);
    return reinterpret_cast<Slot>(function)(object, words[I]...);
}

template <typename Result>
Result CallWithCount(void* object, void* function, const std::uint32_t* words, unsigned count) {
    // The count is known only at run time but the function type needs it at compile time, hence
    // one case for each. The default stands for 8, the most that a SlotParameters can hold.
    switch (count) {
        case 0: return CallWith<Result>(object, function, words, std::make_index_sequence<0>());
        case 1: return CallWith<Result>(object, function, words, std::make_index_sequence<1>());
        case 2: return CallWith<Result>(object, function, words, std::make_index_sequence<2>());
        case 3: return CallWith<Result>(object, function, words, std::make_index_sequence<3>());
        case 4: return CallWith<Result>(object, function, words, std::make_index_sequence<4>());
        case 5: return CallWith<Result>(object, function, words, std::make_index_sequence<5>());
        case 6: return CallWith<Result>(object, function, words, std::make_index_sequence<6>());
        case 7: return CallWith<Result>(object, function, words, std::make_index_sequence<7>());
        default: return CallWith<Result>(object, function, words, std::make_index_sequence<8>());
    }
}

}  // namespace

bool AnswersAnAddress(recording::Interface where, unsigned slot) {
    return ShapeOf(where, slot).answer == Answer::Address;
}

const SlotParameters& ParametersOf(recording::Interface where, unsigned slot) {
    return ShapeOf(where, slot).parameters;
}

HandedOutRecord RecordHandedOut(recording::Interface where, unsigned slot) {
    if (where == recording::Interface::Export) return {};
    return ShapeOf(where, slot).record;
}

recording::ValueKind IdentityHandedOut(recording::Interface where, unsigned slot) {
    if (where == recording::Interface::Export) {
        return slot == 0 ? recording::ValueKind::Driver : recording::ValueKind::Null;
    }
    return ShapeOf(where, slot).identity;
}

std::optional<std::uint32_t> CallSlot(void* object, recording::Interface where, unsigned slot,
                                      const std::vector<std::uint32_t>& arguments) {
    const SlotShape& shape = ShapeOf(where, slot);
    const unsigned count = shape.parameters.count;
    // The words come from a recording, so their number is checked before the call: CallWith reads
    // `count` of them whatever the vector's size.
    if (arguments.size() != count) {
        throw InputError("the recording gives " + std::to_string(arguments.size()) + " arguments to a slot of " +
                         std::to_string(count));
    }
    void* function = (*static_cast<void***>(object))[slot];
    switch (shape.answer) {
        case Answer::Nothing: CallWithCount<void>(object, function, arguments.data(), count); return {};
        case Answer::Float:
            // Keeps the bits instead of converting the value: 1.0f comes back as 0x3F800000, not
            // as 1.
            return std::bit_cast<std::uint32_t>(CallWithCount<float>(object, function, arguments.data(), count));
        case Answer::Word:
        case Answer::Address: break;
    }
    // Words and addresses share this call, since both come back in EAX and an address fits 32 bits
    // here.
    return CallWithCount<std::uint32_t>(object, function, arguments.data(), count);
}

}  // namespace tolm::zgxhost
