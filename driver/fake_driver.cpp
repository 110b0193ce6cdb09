/*
 * Bodies for the driver slots that do more than answer a constant. Settings and the setup value
 * pass through module-wide storage, camera and object work is handed to free functions of the same
 * name, and the rest fill host buffers or return addresses of module data. Along the way the slots
 * tell the trace which host bytes they read and which bytes the host can read afterwards; reads
 * are recorded before use and host buffers after they are filled.
 */
#include "driver/fake_driver.h"

#include <cstring>

#include "camera/set_camera.h"
#include "collision/scene_object.h"
#include "collision/vertex_block.h"
#include "driver/driver_settings.h"
#include "host/host_library.h"
#include "host/setup_record.h"
#include "trace/recording.h"

namespace tolm {
namespace {

using recording::ValueKind;

void PassMessage(const char* text) {
    trace::RecordHostCall(recording::HostFunction::Message, nullptr, nullptr, text);
    host::PassMessage(text);
}

// The records that the driver hands out, as the host may read them after the call.
void RecordCameraRecords() {
    trace::RecordWritten(&viewProjection, 0, sizeof viewProjection, ValueKind::ModuleRecord);
    trace::RecordWritten(&cameraCopy, 0, sizeof cameraCopy, ValueKind::ModuleRecord);
}

constexpr char kDriverName[] = "Faked driver";
constexpr char kDeviceName[] = "MaroFakeDevice";
static_assert(sizeof(kDeviceName) == 15, "the device name is copied with its terminating zero");

}  // namespace

std::uint32_t FakeDriver::DoEnumDevices(Word, Word) {
    PassMessage("TOLM: DoEnumDevices");
    return 1;
}

std::uint32_t FakeDriver::Setup(const HostSetupRecord* record) {
    if (record != nullptr) {
        // The four bytes of setupValue are the whole read; a null record keeps the earlier value
        // and still answers 1.
        trace::RecordRead(record, sizeof *record, offsetof(HostSetupRecord, setupValue), 4);
        setupValue = record->setupValue;
    }
    return 1;
}

std::uint32_t FakeDriver::Free_ZGX_EnumDevices(Word, Word) {
    PassMessage("TOLM: Free_ZGX_EnumDevices");
    return 1;
}

void FakeDriver::SetSettingsBlock(const SettingsBlock* block) {
    if (block != nullptr) {
        trace::RecordRead(block, sizeof settingsBlock, 0, sizeof settingsBlock);
        std::memcpy(&settingsBlock, block, sizeof settingsBlock);
    }
}

void FakeDriver::GetSettingsBlock(SettingsBlock* block) {
    if (block != nullptr) {
        std::memcpy(block, &settingsBlock, sizeof settingsBlock);
        // Recorded after the copy, so the recording sees the new contents.
        trace::RecordWritten(block, 0, sizeof settingsBlock, ValueKind::HostBlock);
    }
}

const char* FakeDriver::GetDriverName() {
    trace::RecordWritten(kDriverName, 0, sizeof kDriverName, ValueKind::ModuleRecord);
    return kDriverName;
}

std::uint32_t FakeDriver::GetSetupValue() { return setupValue; }

Matrix4* FakeDriver::GetViewProjection() {
    // The host gets the module's own matrix, not a copy.
    trace::RecordWritten(&viewProjection, 0, sizeof viewProjection, ValueKind::ModuleRecord);
    return &viewProjection;
}

void FakeDriver::SetCamera(const CameraDesc* camera) {
    if (camera == nullptr) return;
    trace::RecordRead(camera, sizeof *camera, 0, sizeof *camera);
    // The qualifier picks the free function; a bare SetCamera would name this member.
    tolm::SetCamera(*camera);
    // Pointers handed out earlier still lead to these two records, so both are recorded again
    // after a camera change.
    RecordCameraRecords();
}

CameraDesc* FakeDriver::GetCameraCopy() {
    trace::RecordWritten(&cameraCopy, 0, sizeof cameraCopy, ValueKind::ModuleRecord);
    return &cameraCopy;
}

void FakeDriver::Slot28(float* out1, float* out2, float* out3, float* out4) {
    // Written in argument order, so one pointer given four times ends up holding 480.
    if (out1 != nullptr) *out1 = 0.0f;
    if (out2 != nullptr) *out2 = 0.0f;
    if (out3 != nullptr) *out3 = 640.0f;
    if (out4 != nullptr) *out4 = 480.0f;
    // A second pass, after the last write, records final values: one pointer given four times is
    // recorded four times as 480.
    for (const float* out : {out1, out2, out3, out4}) {
        if (out != nullptr) trace::RecordWritten(out, 0, sizeof *out, ValueKind::HostBlock);
    }
}

ZGX_obj* FakeDriver::CreateObject() { return tolm::CreateObject(); }

void FakeDriver::BuildVertexBlock(const MeshSource* source, ZGX_obj* object, Word) {
    tolm::BuildVertexBlock(source, object);
}

VertexBlock* FakeDriver::AddRefVertexBlock(VertexBlock* block, Word, Word) { return tolm::AddRefVertexBlock(block); }

void FakeDriver::ReleaseVertexBlock(VertexBlock* block, void*) { tolm::ReleaseVertexBlock(block); }

std::uint32_t FakeDriver::CopyDeviceName(char* buffer, Word) {
    if (buffer != nullptr) {
        std::memcpy(buffer, kDeviceName, sizeof kDeviceName);
        trace::RecordWritten(buffer, 0, sizeof kDeviceName, ValueKind::HostBlock);
    }
    // 14 characters and the zero make 15, answered for a null buffer too.
    return sizeof kDeviceName;
}

}  // namespace tolm
