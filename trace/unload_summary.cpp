/*
 * Writes the summary in two parts, each as a series of separate trace lines: first the call counts
 * kept for each slot, then the records still found in the live tables. Each part begins with a
 * heading that carries its totals, and stops there when it has nothing to list. Nothing is changed
 * or released on the way; the code only reads the counters, the tables and the vertex blocks
 * themselves, so those blocks must still be readable when it runs.
 */
#include "trace/unload_summary.h"

#include <cstdint>

#include "host/mesh_records.h"
#include "host/object_words.h"
#include "trace/call_sites.h"
#include "trace/live_records.h"
#include "trace/live_table.h"
#include "trace/trace_line.h"

namespace tolm::trace {
namespace {

// Records listed one to a line, for each kind; any further ones are only counted.
constexpr std::uint32_t kListedAtUnload = 100;
// The offset of the object's words plus their size, so the object is taken to end where they end.
// One constant serves for each scene object listed, and the record itself is not read.
constexpr std::uint32_t kSceneObjectBytes = kObjectWordsAt + sizeof(ObjectWords);

constexpr Interface kInterfaces[] = {Interface::Export, Interface::Driver, Interface::Object};

// Only a count of exactly 1 takes the singular: "1 entry", but "0 entries".
void AppendCounted(TraceLine& line, std::uint32_t count, const char* one, const char* many) {
    line.Count(count);
    line.Text(" ");
    line.Text(count == 1 ? one : many);
}

void WriteCallCounts() {
    std::uint32_t total = 0;
    // The total is summed before anything is written, because the heading that carries it comes
    // ahead of the slot lines.
    for (Interface where : kInterfaces) {
        for (unsigned slot = 0; slot < SlotCount(where); ++slot) total += CallsOf(where, slot);
    }
    TraceLine heading;
    if (total == 0) {
        heading.Text("no calls");
        heading.Write();
        return;
    }
    AppendCounted(heading, total, "call", "calls");
    // The count of every other text about a session: calls that the module made into itself too.
    heading.Text(", those made inside another call included, by slot:");
    heading.Write();
    for (Interface where : kInterfaces) {
        for (unsigned slot = 0; slot < SlotCount(where); ++slot) {
            const std::uint32_t calls = CallsOf(where, slot);
            if (calls == 0) continue;
            TraceLine line;
            line.Text("  ");
            line.Count(calls);
            // An export is shown by its name alone, while the other two interfaces also give the
            // slot number, as in "  3 driver slot 81 ReleaseVertexBlock".
            line.Text(where == Interface::Export   ? " "
                      : where == Interface::Driver ? " driver slot "
                                                   : " object slot ");
            if (where != Interface::Export) {
                line.Count(slot);
                line.Text(" ");
            }
            line.Text(SlotName(where, slot));
            line.Write();
        }
    }
}

// Lists the table's records, kListedAtUnload at most, each with what `describe` adds.
template <typename Describe>
void ListRecords(const LiveTable& table, const char* kind, const char* kinds, Describe describe) {
    std::uint32_t listed = 0;
    // Live records can lie anywhere in the table with empty places between them, so the scan goes
    // by place and `listed` counts only the records found. It ends at the table's end or after 100
    // records, whichever comes first.
    for (std::uint32_t place = 0; place < LiveTable::kCapacity && listed < kListedAtUnload; ++place) {
        const void* record = table.At(place);
        if (record == nullptr) continue;
        TraceLine line;
        line.Text("  ");
        line.Text(kind);
        line.Text(" ");
        line.Address(record);
        line.Text(": ");
        describe(line, record);
        line.Write();
        ++listed;
    }
    // With 130 live records, 100 are listed and this line says "and 30 more".
    if (table.Count() > listed) {
        TraceLine line;
        const std::uint32_t more = table.Count() - listed;
        line.Text("  and ");
        line.Count(more);
        line.Text(" more ");
        line.Text(more == 1 ? kind : kinds);
        line.Write();
    }
}

void WriteLiveRecords(const void* liveDriver, std::size_t driverBytes) {
    const std::uint32_t objects = liveObjects.Count();
    const std::uint32_t blocks = liveBlocks.Count();
    TraceLine heading;
    if (liveDriver == nullptr && objects == 0 && blocks == 0) {
        heading.Text("all given back: no driver, scene object or vertex block is still live");
        heading.Write();
        return;
    }
    heading.Text("still live:");
    // The first item follows the colon after a space, and each later one after a comma, whichever
    // kinds are present: "still live: the driver, 2 scene objects" or "still live: 2 scene
    // objects".
    const char* separator = " ";
    if (liveDriver != nullptr) {
        heading.Text(" the driver");
        separator = ", ";
    }
    if (objects != 0) {
        heading.Text(separator);
        AppendCounted(heading, objects, "scene object", "scene objects");
        separator = ", ";
    }
    if (blocks != 0) {
        heading.Text(separator);
        AppendCounted(heading, blocks, "vertex block", "vertex blocks");
    }
    heading.Write();

    if (liveDriver != nullptr) {
        TraceLine line;
        line.Text("  the driver ");
        line.Address(liveDriver);
        line.Text(": ");
        line.Count(static_cast<std::uint32_t>(driverBytes));
        line.Text(" bytes");
        line.Write();
    }
    ListRecords(liveObjects, "scene object", "scene objects", [](TraceLine& line, const void*) {
        line.Count(kSceneObjectBytes);
        line.Text(" bytes");
    });
    ListRecords(liveBlocks, "vertex block", "vertex blocks", [](TraceLine& line, const void* record) {
        // The cast holds only because this callback is given records from liveBlocks; refs and
        // count are read from the block's own memory.
        const auto* block = static_cast<const VertexBlock*>(record);
        AppendCounted(line, block->refs, "reference", "references");
        line.Text(", ");
        AppendCounted(line, block->count, "entry", "entries");
        line.Text(" in ");
        // The size covers the entries alone, without the block's own fields.
        line.Count(block->count * static_cast<std::uint32_t>(sizeof(VertexEntry)));
        line.Text(" bytes");
    });
}

}  // namespace

void WriteUnloadSummary(const void* liveDriver, std::size_t driverBytes) {
    WriteCallCounts();
    WriteLiveRecords(liveDriver, driverBytes);
}

}  // namespace tolm::trace
