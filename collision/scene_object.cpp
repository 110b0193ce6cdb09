/*
 * Creates the host's scene objects in module memory and answers calls made on them. DoCommand
 * leads both to an object's end and to its triangle data: a release goes to ReleaseObject, a block
 * request to GetBlockData, which copies out of the vertex block attached to the object.
 */
#include "collision/scene_object.h"

#include <cstring>
#include <new>

#include "collision/object_teardown.h"
#include "collision/tracing_scene_object.h"
#include "host/collision_records.h"
#include "host/host_library.h"
#include "host/mesh_records.h"
#include "platform/module_memory.h"
#include "trace/live_records.h"
#include "trace/recording.h"

namespace tolm {
namespace {

constexpr std::size_t kObjSlot8RecordBytes = 28;

}  // namespace

ZGX_obj* CreateObject() {
    void* memory = platform::AllocateModuleMemory(sizeof(SceneObjectOfThisBuild));
    trace::RecordAllocation(recording::Heap::Module, sizeof(SceneObjectOfThisBuild), memory,
                            recording::ValueKind::Object);
    // A failed allocation is still recorded above, but nothing is constructed or noted as an
    // object.
    if (memory == nullptr) return nullptr;
    ZGX_obj* object = new (memory) SceneObjectOfThisBuild();
    trace::NoteObjectMade(object);
    return object;
}

std::uint32_t* SceneObject::ObjSlot3(std::uint32_t* first, std::uint32_t* second) {
    if (first != nullptr) *first = 0;
    if (second != nullptr) *second = 0;
    // Once both are written: one word given twice holds what the second write left.
    if (first != nullptr) trace::RecordWritten(first, 0, 4, recording::ValueKind::HostBlock);
    if (second != nullptr) trace::RecordWritten(second, 0, 4, recording::ValueKind::HostBlock);
    return first;
}

std::uint32_t SceneObject::ObjSlot8(void* record) {
    if (record != nullptr) {
        std::memset(record, 0, kObjSlot8RecordBytes);
        trace::RecordWritten(record, 0, kObjSlot8RecordBytes, recording::ValueKind::HostBlock);
    }
    return 0;
}

std::uint32_t SceneObject::DoCommand(std::uint32_t code, void* data) {
    switch (code) {
        // The object no longer exists after this call, so no member may be touched between it and
        // the return.
        case CMD_RELEASE: ReleaseObject(this); return 0;
        case CMD_GET_BLOCK_DATA: return data == nullptr ? 0 : GetBlockData(static_cast<BlockRequest*>(data));
        default: return 0;
    }
}

std::uint32_t SceneObject::GetBlockData(BlockRequest* request) {
    trace::RecordRead(request, sizeof *request, offsetof(BlockRequest, kind), 4);
    // Any other kind is refused before an answer is set up: the host gets a message and 0, and
    // filled and triangles keep their values.
    if (request->kind != kWholeBlock) {
        constexpr char kUnsupported[] = "ZGX_obj::_GetBlockData() unsopported force block";
        trace::RecordHostCall(recording::HostFunction::Message, nullptr, nullptr, kUnsupported);
        host::PassMessage(kUnsupported);
        return 0;
    }
    trace::RecordRead(request, sizeof *request, offsetof(BlockRequest, triangles), 4);
    // What the host reads back: the two words that the command answers in.
    struct AnswerWritten {
        const BlockRequest* request;
        // Runs at both returns below, so the trace records the two words after they have been set.
        ~AnswerWritten() {
            trace::RecordWritten(request, offsetof(BlockRequest, filled), 4, recording::ValueKind::HostBlock);
            trace::RecordWritten(request, offsetof(BlockRequest, triangles), 4, recording::ValueKind::HostBlock);
        }
    } const answer{request};
    // An object without a block answers as an empty block does.
    const std::uint32_t triangles = vertexBlock == nullptr ? 0 : vertexBlock->count / kEntriesPerTriangle;
    // Equal capacity is enough. Otherwise the needed total replaces the capacity, which becomes
    // the return value: a request for 2 against a block of 9 entries ends with triangles 3, filled
    // 0 and returns 2.
    if (request->triangles < triangles) {
        const std::uint32_t capacity = request->triangles;
        request->triangles = triangles;
        request->filled = 0;
        return capacity;
    }
    request->filled = 1;
    request->triangles = triangles;
    // Whole triangles only: a host-made count that is no multiple of 3 must not carry the
    // copy past the capacity just approved.
    const std::uint32_t bytes = triangles * kTriangleBytes;
    // With no triangles neither the buffer nor the block is dereferenced, so both may be null.
    if (bytes != 0) {
        trace::RecordRead(request, sizeof *request, offsetof(BlockRequest, buffer), 4, {0});
        std::memcpy(request->buffer, vertexBlock->data, bytes);
        trace::RecordWritten(request->buffer, 0, bytes, recording::ValueKind::HostBlock);
    }
    return bytes;
}

}  // namespace tolm
