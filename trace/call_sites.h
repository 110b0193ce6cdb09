#pragma once
// Where a traced call came in: one of the two exports, a driver slot or a scene object's slot.
// Each call is counted for the unload summary and numbered, in the order the calls end.
#include <cstdint>

namespace tolm::trace {

class TraceLine;

enum class Interface : std::uint8_t { Export, Driver, Object };

inline constexpr unsigned kCreateDriverExport = 0;
inline constexpr unsigned kDeleteDriverExport = 1;

struct CallSite {
    Interface where;
    unsigned slot;                 // the export's number from 0, or the slot's position
    const void* object = nullptr;  // the object called; the line names it for scene objects
};

// The slot's name as the lists give it, "ZGX_CreateDriver" or "ZGX_DeleteDriver" for the exports.
const char* SlotName(Interface where, unsigned slot);
unsigned SlotCount(Interface where);

// Counts the call, then starts its line: "#12 driver slot 25 SetCamera("; returns its number.
std::uint32_t StartCallLine(TraceLine& line, const CallSite& site);

// Calls counted so far at one slot.
std::uint32_t CallsOf(Interface where, unsigned slot);

}  // namespace tolm::trace
