/*
 * Holds two complete expected transcripts as string constants, one of a session that gives
 * everything back and one that leaves a driver, an object and a block live. Each runs from
 * numbered call lines through a leaks heading and per-slot totals to a verdict on what is still
 * live. A change to the trace's wording, numbering or order has to be carried into both.
 */
#pragma once
// What the tracing build writes for the sessions of host_sessions.h, addresses given by the
// names that the sessions give them.
namespace tolm::test {

// Numbers follow the order in which calls finish, not start: the release nested in DoCommand(1,
// null) takes #13 and its caller #14. The totals count nested calls too, so twelve slots called
// once plus three DoCommand calls make 15. The SetCamera line spans two adjacent literals, and
// only the second ends in a newline.
inline constexpr char kShortSessionTrace[] =
    "Tolm.dll: #1 ZGX_CreateDriver() returns <driver>\n"
    "Tolm.dll: #2 driver slot 13 GetDriverName() returns <driver name>\n"
    "Tolm.dll: #3 driver slot 15 Slot15() returns 640\n"
    "Tolm.dll: #4 driver slot 61 Slot61() returns 2\n"
    "Tolm.dll: #5 driver slot 38 Slot38(0xdeadbeef) returns 0x12345678\n"
    "Tolm.dll: #6 driver slot 54 Slot54(1, 2, 0x11170) returns 10\n"
    "Tolm.dll: #7 driver slot 17 Slot17(7) returns nothing\n"
    "Tolm.dll: #8 driver slot 25 SetCamera(<camera> {position (3, 2, -1.5), direction (0, 0, 1), "
    "field of view 1.5707964}) returns nothing\n"
    "Tolm.dll: #9 driver slot 78 CreateObject() returns <object>\n"
    "Tolm.dll: #10 driver slot 79 BuildVertexBlock(<mesh> {1 group, 4 triangles}, <object>, 0) returns nothing\n"
    "Tolm.dll: #11 object <object> slot 11 DoCommand(25, <ask>) returns 0\n"
    "Tolm.dll: #12 object <object> slot 11 DoCommand(25, <fetch>) returns 144\n"
    // The release gives the block back through the driver's table: its line comes first.
    "Tolm.dll: #13 driver slot 81 ReleaseVertexBlock(<block>, <object>) returns nothing\n"
    "Tolm.dll: #14 object <object> slot 11 DoCommand(1, null) returns 0\n"
    "Tolm.dll: #15 ZGX_DeleteDriver(<driver variable> holding <driver>) returns nothing\n"
    "Tolm.dll: Leaks check\n"
    "Tolm.dll: 15 calls, those made inside another call included, by slot:\n"
    "Tolm.dll:   1 ZGX_CreateDriver\n"
    "Tolm.dll:   1 ZGX_DeleteDriver\n"
    "Tolm.dll:   1 driver slot 13 GetDriverName\n"
    "Tolm.dll:   1 driver slot 15 Slot15\n"
    "Tolm.dll:   1 driver slot 17 Slot17\n"
    "Tolm.dll:   1 driver slot 25 SetCamera\n"
    "Tolm.dll:   1 driver slot 38 Slot38\n"
    "Tolm.dll:   1 driver slot 54 Slot54\n"
    "Tolm.dll:   1 driver slot 61 Slot61\n"
    "Tolm.dll:   1 driver slot 78 CreateObject\n"
    "Tolm.dll:   1 driver slot 79 BuildVertexBlock\n"
    "Tolm.dll:   1 driver slot 81 ReleaseVertexBlock\n"
    "Tolm.dll:   3 object slot 11 DoCommand\n"
    "Tolm.dll: all given back: no driver, scene object or vertex block is still live\n";

// No release or delete appears here, so the verdict lists what remains. The block counts once as
// live but holds 2 references, one from the build and one from AddRefVertexBlock. Its 4 triangles
// give 4 * 3 = 12 entries, at 12 bytes each 144 bytes.
inline constexpr char kLeakingSessionTrace[] =
    "Tolm.dll: #1 ZGX_CreateDriver() returns <driver>\n"
    "Tolm.dll: #2 driver slot 78 CreateObject() returns <object>\n"
    "Tolm.dll: #3 driver slot 79 BuildVertexBlock(<mesh> {1 group, 4 triangles}, <object>, 0) returns nothing\n"
    "Tolm.dll: #4 driver slot 80 AddRefVertexBlock(<block>, 0, 0) returns <block>\n"
    "Tolm.dll: Leaks check\n"
    "Tolm.dll: 4 calls, those made inside another call included, by slot:\n"
    "Tolm.dll:   1 ZGX_CreateDriver\n"
    "Tolm.dll:   1 driver slot 78 CreateObject\n"
    "Tolm.dll:   1 driver slot 79 BuildVertexBlock\n"
    "Tolm.dll:   1 driver slot 80 AddRefVertexBlock\n"
    "Tolm.dll: still live: the driver, 1 scene object, 1 vertex block\n"
    "Tolm.dll:   the driver <driver>: 8 bytes\n"
    "Tolm.dll:   scene object <object>: 68 bytes\n"
    "Tolm.dll:   vertex block <block>: 2 references, 12 entries in 144 bytes\n";

}  // namespace tolm::test
