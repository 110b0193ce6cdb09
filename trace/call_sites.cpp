#include "trace/call_sites.h"

#include <atomic>
#include <iterator>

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

// What the lines and the counts need of each interface, in Interface's order.
struct InterfaceFacts {
    const char* const* slotNames;
    std::atomic<std::uint32_t>* callCounts;
    unsigned slotCount;
    const char* lineWords;  // between the call's number and the slot, before an object's address
    bool showsSlotNumber;
};

const InterfaceFacts kInterfaces[] = {
    {kExportNames, exportCalls, kExportCount, " ", false},
    {kDriverSlotNames, driverCalls, kDriverSlotCount, " driver slot ", true},
    {kObjectSlotNames, objectCalls, kObjectSlotCount, " object ", true},
};
static_assert(std::size(kInterfaces) == static_cast<std::size_t>(Interface::Object) + 1);

const InterfaceFacts& FactsOf(Interface where) { return kInterfaces[static_cast<std::size_t>(where)]; }

}  // namespace

const char* SlotName(Interface where, unsigned slot) { return FactsOf(where).slotNames[slot]; }

unsigned SlotCount(Interface where) { return FactsOf(where).slotCount; }

std::uint32_t StartCallLine(TraceLine& line, const CallSite& site) {
    const InterfaceFacts& facts = FactsOf(site.where);
    facts.callCounts[site.slot].fetch_add(1, std::memory_order_relaxed);
    line.Text("#");
    const std::uint32_t number = lastSequenceNumber.fetch_add(1, std::memory_order_relaxed) + 1;
    line.Count(number);
    line.Text(facts.lineWords);
    if (site.where == Interface::Object) {
        line.Address(site.object);
        line.Text(" slot ");
    }
    if (facts.showsSlotNumber) {
        line.Count(site.slot);
        line.Text(" ");
    }
    line.Text(SlotName(site.where, site.slot));
    line.Text("(");
    return number;
}

std::uint32_t CallsOf(Interface where, unsigned slot) {
    return FactsOf(where).callCounts[slot].load(std::memory_order_relaxed);
}

}  // namespace tolm::trace
