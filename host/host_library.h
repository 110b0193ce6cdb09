#pragma once
// What the module calls in the host's support library, mirv.dll, bound by name: two message
// functions and two of the collision store's. All are cdecl with C linkage; the message
// functions are variadic, and the module never passes anything after the text.
#include <cstdint>

struct CollisionDesignTemplate;  // the host's own; the module never looks inside

extern "C" {
void COM_message(char* format, ...);
void LG(std::uint32_t number, char* format, ...);
void COM_SPO_RemoveItem(void* item, void* owner);
CollisionDesignTemplate* COM_SPO_FreeCollisionDesignTemplate(CollisionDesignTemplate* designTemplate);
}

namespace tolm::host {

// The host's signatures take a mutable text; it never writes through it, and none of the
// module's texts has anything to format.
inline void PassMessage(const char* text) { COM_message(const_cast<char*>(text)); }
inline void ReportMisuse(const char* text) { LG(0, const_cast<char*>(text)); }

}  // namespace tolm::host
