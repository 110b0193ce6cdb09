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
#include "trace/module_words.h"
#include "trace/recording.h"

namespace tolm {
namespace {

constexpr std::size_t kObjSlot8RecordBytes = 28;

// The entries that the copy reads: the module's own when it built the block and its count and
// array are as it left them (nobody edits a block); else the host's, taken from where they lie.
void RecordEntriesRead(const VertexBlock& block, std::uint32_t bytes) {
    trace::RecordHostWordsRead(&block, sizeof block, offsetof(VertexBlock, data), 1, {0});
    if (!trace::ModuleWordKept(&block.count) || !trace::ModuleWordKept(&block.data)) {
        trace::RecordSteadyRead(block.data, bytes, 0, bytes);
    }
}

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
        ~AnswerWritten() {
            trace::RecordWritten(request, offsetof(BlockRequest, filled), 4, recording::ValueKind::HostBlock);
            trace::RecordWritten(request, offsetof(BlockRequest, triangles), 4, recording::ValueKind::HostBlock);
        }
    } const answer{request};
    // The block word and the block's count as the host may have left them: the host may hang a
    // block of its own, or another object's, on the object.
    trace::RecordHostWordsRead(this, sizeof(ZGX_obj), kObjectWordsAt + offsetof(ObjectWords, vertexBlock), 1, {0});
    if (vertexBlock != nullptr) {
        trace::RecordHostWordsRead(vertexBlock, sizeof *vertexBlock, offsetof(VertexBlock, count), 1);
    }
    // An object without a block answers as an empty block does.
    const std::uint32_t triangles = vertexBlock == nullptr ? 0 : vertexBlock->count / kEntriesPerTriangle;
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
    if (bytes != 0) {
        trace::RecordRead(request, sizeof *request, offsetof(BlockRequest, buffer), 4, {0});
        RecordEntriesRead(*vertexBlock, bytes);
        std::memcpy(request->buffer, vertexBlock->data, bytes);
        trace::RecordWritten(request->buffer, 0, bytes, recording::ValueKind::HostBlock);
    }
    return bytes;
}

}  // namespace tolm
