/*
 * One macro holds the whole interface as a table, and each use passes it another macro that turns
 * a line into a declaration, a body or a number. A line carries the position, name, result type,
 * bracketed parameters and the way the slot answers: Answers gives a constant or a member's value,
 * Nothing gives no result, and Worked leaves the body to a source file. The order of the lines
 * becomes the order of the virtual functions, on which the host's calls by position depend. At the
 * end the list is expanded once more into bare positions, so that a lost, added or moved line
 * stops the build.
 */
#pragma once
// The driver's 178 slots, in slot order: what the host calls and what this module answers
// (see slot_list.h for the columns). DriverInterface, FakeDriver and the tracing build's
// wrapper are all made from this one list.
#include <cstdint>

#include "host/slot_conventions.h"
#include "host/slot_list.h"

namespace tolm {

// The records the slots pass, all defined in host/.
struct CameraDesc;
// An incomplete type is enough here and for the records below, because the slots pass them by
// pointer and never by value; code that looks inside one includes its defining header. Slot 24,
// GetViewProjection, returns the address of the module's own matrix. The pointer therefore stays
// good from call to call, and a host that keeps it reads whatever the module holds at that moment,
// not the matrix as it was when asked for. Changing the slot to return a value would break both
// the signature the host calls and that sharing.
struct Matrix4;
// Taken by slot 79 as a pointer to const: the mesh belongs to the host and is read to make a
// separate block. The slot's third parameter, a Word, is not passed on by FakeDriver, but it stays
// in the signature because the host supplies it, and the tracing build prints it as flags. The
// tracing build also adds up the groups' triangles in 64 bits, so that large counts cannot wrap
// round to a small total. Two groups of 3 and 5 triangles are logged as 2 groups, 8 triangles.
struct MeshSource;
// Slots 79 to 81 share this type and its reference count. Slot 79 leaves a block with one
// reference on the object, slot 80 adds one and hands back a block pointer, and slot 81 gives one
// up. After one build and one AddRef the count is 2, so the first release leaves the block alive
// and the second frees it; a pointer kept past that second release is dangling. The two Words of
// slot 80 and the void pointer of slot 81 have no part in the counting, yet they must stay, as
// they belong to the signature the host calls.
struct VertexBlock;
// Goes in through slot 11 and comes back through slot 12, copied whole with memcpy each time, so
// the type must stay trivially copyable and both sides must agree on its size. The const in slot
// 11 marks the direction: the host's block is read there and written in slot 12. Because the
// module keeps its own copy, the host may change or free its block after slot 11 returns, and slot
// 12 still gives the bytes that were stored. A second store replaces the first completely; nothing
// is merged.
struct SettingsBlock;
// Slot 1, Setup, takes this record and keeps one 32-bit field of it, setupValue, which slot 23
// answers later. No pointer to the record is kept, so it needs to live no longer than the call. If
// the host passes a record with 7 in that field, slot 23 answers 7 until another Setup with a
// record replaces it; a Setup with null in between leaves the 7 in place. Before the first Setup
// the answer is 0, since the value has static storage.
struct HostSetupRecord;
// Declared with class, as in collision/vertex_block.h, and the keyword should stay the same
// everywhere: the Microsoft compiler encodes struct and class differently in mangled names, so a
// mismatch can end in unresolved symbols at link time. Slot 78 hands such an object to the host,
// and slot 79 takes it back as the place to hang a vertex block. That gives the order of calls: an
// object first, then its block. The pointer in slot 79 is not const because the build changes what
// the object holds.
class ZGX_obj;

}  // namespace tolm

// clang-format off
#define TOLM_DRIVER_SLOTS(X) \
    X(  0, DoEnumDevices,        std::uint32_t, (Word, Word),                                     Worked) \
    X(  1, Setup,                std::uint32_t, (const HostSetupRecord*),                         Worked) \
    X(  2, Slot2,                std::uint32_t, (),                                               Answers(0)) \
    X(  3, Slot3,                std::uint32_t, (),                                               Answers(1)) \
    X(  4, GetDriverWord,        std::uint32_t, (),                                               Answers(driverWord)) \
    X(  5, Slot5,                std::uint32_t, (),                                               Answers(1)) \
    X(  6, Free_ZGX_EnumDevices, std::uint32_t, (Word, Word),                                     Worked) \
    X(  7, Slot7,                std::uint32_t, (),                                               Answers(1)) \
    X(  8, Slot8,                std::uint32_t, (),                                               Answers(1)) \
    X(  9, Slot9,                std::uint32_t, (Word, Word, Word, Word, Word, Word),             Answers(1)) \
    X( 10, Slot10,               std::uint32_t, (Word, Word, Word, Word, Word, Word, Word),       Answers(1)) \
    X( 11, SetSettingsBlock,     void,          (const SettingsBlock*),                           Worked) \
    X( 12, GetSettingsBlock,     void,          (SettingsBlock*),                                 Worked) \
    X( 13, GetDriverName,        const char*,   (),                                               Worked) \
    X( 14, Slot14,               std::uint32_t, (),                                               Answers(1)) \
    X( 15, Slot15,               std::uint32_t, (),                                               Answers(640)) \
    X( 16, Slot16,               std::uint32_t, (),                                               Answers(480)) \
    X( 17, Slot17,               void,          (Word),                                           Nothing) \
    X( 18, Slot18,               void,          (),                                               Nothing) \
    X( 19, Slot19,               std::uint32_t, (Word),                                           Answers(0)) \
    X( 20, Slot20,               std::uint32_t, (),                                               Answers(1)) \
    X( 21, Slot21,               void,          (),                                               Nothing) \
    X( 22, Slot22,               std::uint32_t, (),                                               Answers(0)) \
    X( 23, GetSetupValue,        std::uint32_t, (),                                               Worked) \
    X( 24, GetViewProjection,    Matrix4*,      (),                                               Worked) \
    X( 25, SetCamera,            void,          (const CameraDesc*),                              Worked) \
    X( 26, GetCameraCopy,        CameraDesc*,   (),                                               Worked) \
    X( 27, Slot27,               std::uint32_t, (),                                               Answers(1)) \
    X( 28, Slot28,               void,          (float*, float*, float*, float*),                 Worked) \
    X( 29, Slot29,               std::uint32_t, (Word),                                           Answers(1)) \
    X( 30, Slot30,               std::uint32_t, (),                                               Answers(0)) \
    X( 31, Slot31,               void,          (Word),                                           Nothing) \
    X( 32, Slot32,               std::uint32_t, (),                                               Answers(0)) \
    X( 33, Slot33,               std::uint32_t, (),                                               Answers(1)) \
    X( 34, Slot34,               void,          (Word),                                           Nothing) \
    X( 35, Slot35,               std::uint32_t, (),                                               Answers(1)) \
    X( 36, Slot36,               void,          (Word, Word, Word),                               Nothing) \
    X( 37, Slot37,               void,          (),                                               Nothing) \
    X( 38, Slot38,               std::uint32_t, (Word),                                           Answers(0x12345678)) \
    X( 39, Slot39,               std::uint32_t, (Word),                                           Answers(0x12345678)) \
    X( 40, Slot40,               void,          (),                                               Nothing) \
    X( 41, Slot41,               void,          (),                                               Nothing) \
    X( 42, Slot42,               void,          (Word),                                           Nothing) \
    X( 43, Slot43,               void,          (Word),                                           Nothing) \
    X( 44, Slot44,               std::uint32_t, (Word, Word, Word, Word, Word, Word, Word, Word), Answers(1)) \
    X( 45, Slot45,               std::uint32_t, (),                                               Answers(1)) \
    X( 46, Slot46,               void,          (),                                               Nothing) \
    X( 47, Slot47,               void,          (),                                               Nothing) \
    X( 48, Slot48,               void,          (Word),                                           Nothing) \
    X( 49, Slot49,               void,          (Word),                                           Nothing) \
    X( 50, Slot50,               void,          (Word),                                           Nothing) \
    X( 51, Slot51,               void,          (),                                               Nothing) \
    X( 52, Slot52,               void,          (),                                               Nothing) \
    X( 53, Slot53,               std::uint32_t, (Word),                                           Answers(10)) \
    X( 54, Slot54,               float,         (Word, Word, Word),                               Answers(10.0f)) \
    X( 55, Slot55,               std::uint32_t, (Word, Word, Word, Word),                         Answers(0)) \
    X( 56, Slot56,               void,          (Word, Word, Word, Word, Word, Word, Word),       Nothing) \
    X( 57, Slot57,               void,          (),                                               Nothing) \
    X( 58, Slot58,               void,          (Word),                                           Nothing) \
    X( 59, Slot59,               void,          (Word),                                           Nothing) \
    X( 60, Slot60,               void,          (Word),                                           Nothing) \
    X( 61, Slot61,               std::uint32_t, (),                                               Answers(2)) \
    X( 62, Slot62,               void,          (Word, Word),                                     Nothing) \
    X( 63, Slot63,               void,          (Word),                                           Nothing) \
    X( 64, Slot64,               void,          (Word, Word),                                     Nothing) \
    X( 65, Slot65,               void,          (Word),                                           Nothing) \
    X( 66, Slot66,               void,          (Word, Word),                                     Nothing) \
    X( 67, Slot67,               void,          (Word),                                           Nothing) \
    X( 68, Slot68,               std::uint32_t, (),                                               Answers(3)) \
    X( 69, Slot69,               void,          (Word),                                           Nothing) \
    X( 70, Slot70,               void,          (Word),                                           Nothing) \
    X( 71, Slot71,               std::uint32_t, (),                                               Answers(0)) \
    X( 72, Slot72,               void,          (Word),                                           Nothing) \
    X( 73, Slot73,               std::uint32_t, (),                                               Answers(0)) \
    X( 74, Slot74,               void,          (Word),                                           Nothing) \
    X( 75, Slot75,               std::uint32_t, (),                                               Answers(1)) \
    X( 76, Slot76,               void,          (Word),                                           Nothing) \
    X( 77, Slot77,               std::uint32_t, (),                                               Answers(0)) \
    X( 78, CreateObject,         ZGX_obj*,      (),                                               Worked) \
    X( 79, BuildVertexBlock,     void,          (const MeshSource*, ZGX_obj*, Word),              Worked) \
    X( 80, AddRefVertexBlock,    VertexBlock*,  (VertexBlock*, Word, Word),                       Worked) \
    X( 81, ReleaseVertexBlock,   void,          (VertexBlock*, void*),                            Worked) \
    X( 82, Slot82,               void,          (Word),                                           Nothing) \
    X( 83, Slot83,               std::uint32_t, (Word),                                           Answers(1)) \
    X( 84, Slot84,               void,          (),                                               Nothing) \
    X( 85, Slot85,               std::uint32_t, (),                                               Answers(8)) \
    X( 86, Slot86,               void,          (Word),                                           Nothing) \
    X( 87, Slot87,               std::uint32_t, (Word, Word),                                     Answers(0)) \
    X( 88, Slot88,               void,          (Word, Word, Word, Word),                         Nothing) \
    X( 89, Slot89,               std::uint32_t, (Word, Word, Word),                               Answers(0)) \
    X( 90, Slot90,               std::uint32_t, (Word, Word),                                     Answers(0)) \
    X( 91, Slot91,               void,          (Word),                                           Nothing) \
    X( 92, Slot92,               void,          (Word),                                           Nothing) \
    X( 93, Slot93,               std::uint32_t, (Word, Word, Word),                               Answers(0)) \
    X( 94, Slot94,               std::uint32_t, (Word, Word),                                     Answers(0)) \
    X( 95, Slot95,               void,          (Word),                                           Nothing) \
    X( 96, Slot96,               std::uint32_t, (Word),                                           Answers(0)) \
    X( 97, Slot97,               std::uint32_t, (),                                               Answers(0)) \
    X( 98, Slot98,               std::uint32_t, (),                                               Answers(0)) \
    X( 99, Slot99,               void,          (),                                               Nothing) \
    X(100, Slot100,              void,          (Word, Word, Word, Word),                         Nothing) \
    X(101, Slot101,              void,          (),                                               Nothing) \
    X(102, Slot102,              void,          (Word),                                           Nothing) \
    X(103, Slot103,              void,          (Word),                                           Nothing) \
    X(104, Slot104,              void,          (Word),                                           Nothing) \
    X(105, Slot105,              void,          (Word),                                           Nothing) \
    X(106, Slot106,              void,          (),                                               Nothing) \
    X(107, Slot107,              void,          (),                                               Nothing) \
    X(108, Slot108,              void,          (),                                               Nothing) \
    X(109, Slot109,              std::uint32_t, (),                                               Answers(0)) \
    X(110, Slot110,              void,          (Word),                                           Nothing) \
    X(111, Slot111,              std::uint32_t, (),                                               Answers(0)) \
    X(112, Slot112,              void,          (Word, Word),                                     Nothing) \
    X(113, Slot113,              void,          (Word),                                           Nothing) \
    X(114, Slot114,              std::uint32_t, (Word),                                           Answers(1)) \
    X(115, Slot115,              std::uint32_t, (Word, Word),                                     Answers(0)) \
    X(116, Slot116,              std::uint32_t, (),                                               Answers(0)) \
    X(117, Slot117,              void,          (),                                               Nothing) \
    X(118, Slot118,              void,          (),                                               Nothing) \
    X(119, Slot119,              std::uint32_t, (),                                               Answers(0)) \
    X(120, Slot120,              void,          (Word, Word, Word, Word, Word),                   Nothing) \
    X(121, Slot121,              std::uint32_t, (Word, Word, Word),                               Answers(1)) \
    X(122, Slot122,              void,          (),                                               Nothing) \
    X(123, Slot123,              void,          (),                                               Nothing) \
    X(124, Slot124,              void,          (),                                               Nothing) \
    X(125, Slot125,              void,          (),                                               Nothing) \
    X(126, CopyDeviceName,       std::uint32_t, (char*, Word),                                    Worked) \
    X(127, Slot127,              std::uint32_t, (Word),                                           Answers(0)) \
    X(128, Slot128,              void,          (Word),                                           Nothing) \
    X(129, Slot129,              std::uint32_t, (Word, Word),                                     Answers(0x12345678)) \
    X(130, Slot130,              void,          (Word, Word, Word, Word, Word),                   Nothing) \
    X(131, Slot131,              std::uint32_t, (Word, Word, Word, Word),                         Answers(0x12345678)) \
    X(132, Slot132,              std::uint32_t, (Word),                                           Answers(0x12345678)) \
    X(133, Slot133,              void,          (Word),                                           Nothing) \
    X(134, Slot134,              void,          (Word),                                           Nothing) \
    X(135, Slot135,              std::uint32_t, (Word, Word, Word),                               Answers(0x12345678)) \
    X(136, Slot136,              std::uint32_t, (Word, Word, Word, Word),                         Answers(0x12345678)) \
    X(137, Slot137,              void,          (Word),                                           Nothing) \
    X(138, Slot138,              void,          (Word),                                           Nothing) \
    X(139, Slot139,              std::uint32_t, (Word, Word),                                     Answers(0x12345678)) \
    X(140, Slot140,              void,          (Word),                                           Nothing) \
    X(141, Slot141,              void,          (Word),                                           Nothing) \
    X(142, Slot142,              std::uint32_t, (Word, Word),                                     Answers(0x12345678)) \
    X(143, Slot143,              void,          (Word),                                           Nothing) \
    X(144, Slot144,              void,          (Word),                                           Nothing) \
    X(145, Slot145,              std::uint32_t, (Word, Word),                                     Answers(1)) \
    X(146, Slot146,              void,          (Word, Word),                                     Nothing) \
    X(147, Slot147,              void,          (Word, Word),                                     Nothing) \
    X(148, Slot148,              void,          (Word),                                           Nothing) \
    X(149, Slot149,              void,          (Word, Word),                                     Nothing) \
    X(150, Slot150,              void,          (Word),                                           Nothing) \
    X(151, Slot151,              void,          (),                                               Nothing) \
    X(152, Slot152,              void,          (),                                               Nothing) \
    X(153, Slot153,              void,          (),                                               Nothing) \
    X(154, Slot154,              std::uint32_t, (Word),                                           Answers(0x12345678)) \
    X(155, Slot155,              std::uint32_t, (Word, Word, Word, Word),                         Answers(1)) \
    X(156, Slot156,              std::uint32_t, (Word, Word, Word, Word),                         Answers(1)) \
    X(157, Slot157,              std::uint32_t, (Word, Word, Word),                               Answers(1)) \
    X(158, Slot158,              std::uint32_t, (Word, Word, Word),                               Answers(1)) \
    X(159, Slot159,              std::uint32_t, (Word, Word, Word, Word),                         Answers(1)) \
    X(160, Slot160,              std::uint32_t, (Word, Word),                                     Answers(1)) \
    X(161, Slot161,              std::uint32_t, (Word, Word, Word, Word),                         Answers(1)) \
    X(162, Slot162,              std::uint32_t, (Word),                                           Answers(1)) \
    X(163, Slot163,              std::uint32_t, (Word, Word, Word),                               Answers(0)) \
    X(164, Slot164,              std::uint32_t, (Word),                                           Answers(0)) \
    X(165, Slot165,              std::uint32_t, (Word, Word, Word),                               Answers(0)) \
    X(166, Slot166,              void,          (Word, Word),                                     Nothing) \
    X(167, Slot167,              void,          (Word, Word),                                     Nothing) \
    X(168, Slot168,              void,          (Word, Word),                                     Nothing) \
    X(169, Slot169,              std::uint32_t, (Word),                                           Answers(0)) \
    X(170, Slot170,              std::uint32_t, (Word),                                           Answers(0)) \
    X(171, Slot171,              void,          (Word, Word),                                     Nothing) \
    X(172, Slot172,              void,          (Word, Word),                                     Nothing) \
    X(173, Slot173,              std::uint32_t, (Word),                                           Answers(0)) \
    X(174, Slot174,              std::uint32_t, (Word, Word, Word),                               Answers(0)) \
    X(175, Slot175,              std::uint32_t, (Word, Word),                                     Answers(0)) \
    X(176, Slot176,              std::uint32_t, (),                                               Answers(0)) \
    X(177, Slot177,              std::uint32_t, (Word, Word, Word),                               Answers(0))
// clang-format on

namespace tolm {

// Expands the list with a macro that keeps just the position of each line, giving 0, 1, 2 and so
// on up to 177. The array has no written bound, so its length is the number of lines actually
// present; with a bound of 178, a missing line would be hidden as a trailing zero instead of a
// shorter array. A comma after the last element is allowed in a braced list, so the macro can
// treat the last line like the others. Being constexpr, the array can be examined by the
// assertions below, and inline lets many source files include this header and share one
// definition.
inline constexpr unsigned kDriverSlotPositions[] = {TOLM_DRIVER_SLOTS(TOLM_SLOT_POSITION)};
// Bytes of the whole array divided by bytes of one element, which gives the number of lines in the
// list: with a 4-byte unsigned, 712 / 4 = 178. It is derived from the list rather than typed in,
// so it follows any edit, and the next line can compare it with the fixed size of the host's
// interface. sizeof works here because the name still means the array itself; passed to a function
// as a plain pointer it would lose its length.
inline constexpr unsigned kDriverSlotCount = sizeof kDriverSlotPositions / sizeof kDriverSlotPositions[0];
// Guards against a line lost or added. The host calls by position, so without the line for slot 79
// each later function would move up by one, and a call meant for BuildVertexBlock would land in
// AddRefVertexBlock with the wrong arguments. Nothing at run time would report that. The number is
// written out on purpose: it states the host's side of the agreement, which must not follow the
// list. The count alone cannot see two lines that changed places, nor one line doubled while
// another is missing; the next assertion is there for those.
static_assert(kDriverSlotCount == 178, "the host's driver interface has 178 slots");
// Guards the order, which the count cannot. The number in the first column does not put a function
// in its slot; the line's place in the list does, so the two have to agree. If the lines for slots
// 24 and 25 changed places, the count would still be 178, but the array would run 23, 25, 24, 26
// and the build would stop. The check sees numbers and nothing else: names, result types,
// parameters and answers exchanged between two lines whose numbers stay put would pass, so those
// columns need care by hand when the list is edited.
static_assert(InSlotOrder(kDriverSlotPositions), "the list has one line for each slot, in slot order");

}  // namespace tolm
