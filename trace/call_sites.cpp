#include "trace/call_sites.h"

#include <atomic>

#include "host/driver_slots.h"
#include "host/object_slots.h"
#include "trace/trace_line.h"

namespace tolm::trace {
namespace {

#define TOLM_SLOT_NAME(slot, name, result, parameters, answer) #name,
constexpr const char* kDriverSlotNames[] = {TOLM_DRIVER_SLOTS(TOLM_SLOT_NAME)};
constexpr const char* kObjectSlotNames[] = {TOLM_OBJECT_SLOTS(TOLM_SLOT_NAME)};
#undef TOLM_SLOT_NAME
constexpr const char* kExportNames[] = {"ZGX_CreateDriver", "ZGX_DeleteDriver"};
constexpr unsigned kExportCount = sizeof kExportNames / sizeof kExportNames[0];

// Atomic, so that calls from several threads are all counted and numbered apart: the slots
// that touch no shared state may be called from any thread.
std::atomic<std::uint32_t> lastSequenceNumber;
std::atomic<std::uint32_t> exportCalls[kExportCount];
std::atomic<std::uint32_t> driverCalls[kDriverSlotCount];
std::atomic<std::uint32_t> objectCalls[kObjectSlotCount];

std::atomic<std::uint32_t>& CounterOf(Interface where, unsigned slot) {
    switch (where) {
        case Interface::Export: return exportCalls[slot];
        case Interface::Driver: return driverCalls[slot];
        case Interface::Object: break;
    }
    return objectCalls[slot];
}

}  // namespace

const char* SlotName(Interface where, unsigned slot) {
    switch (where) {
        case Interface::Export: return kExportNames[slot];
        case Interface::Driver: return kDriverSlotNames[slot];
        case Interface::Object: break;
    }
    return kObjectSlotNames[slot];
}

unsigned SlotCount(Interface where) {
    switch (where) {
        case Interface::Export: return kExportCount;
        case Interface::Driver: return kDriverSlotCount;
        case Interface::Object: break;
    }
    return kObjectSlotCount;
}

void StartCallLine(TraceLine& line, const CallSite& site) {
    CounterOf(site.where, site.slot).fetch_add(1, std::memory_order_relaxed);
    line.Text("#");
    line.Count(lastSequenceNumber.fetch_add(1, std::memory_order_relaxed) + 1);
    switch (site.where) {
        case Interface::Export: line.Text(" "); break;
        case Interface::Driver: line.Text(" driver slot "); break;
        case Interface::Object:
            line.Text(" object ");
            line.Address(site.object);
            line.Text(" slot ");
            break;
    }
    if (site.where != Interface::Export) {
        line.Count(site.slot);
        line.Text(" ");
    }
    line.Text(SlotName(site.where, site.slot));
    line.Text("(");
}

std::uint32_t CallsOf(Interface where, unsigned slot) { return CounterOf(where, slot).load(std::memory_order_relaxed); }

}  // namespace tolm::trace
