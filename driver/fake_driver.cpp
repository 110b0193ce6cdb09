#include "driver/fake_driver.h"

#include <cstring>

#include "camera/set_camera.h"
#include "collision/scene_object.h"
#include "collision/vertex_block.h"
#include "driver/driver_settings.h"
#include "host/host_library.h"
#include "host/setup_record.h"

namespace tolm {
namespace {

constexpr char kDriverName[] = "Faked driver";
constexpr char kDeviceName[] = "MaroFakeDevice";
static_assert(sizeof(kDeviceName) == 15, "the device name is copied with its terminating zero");

}  // namespace

std::uint32_t FakeDriver::DoEnumDevices(Word, Word) {
    host::PassMessage("TOLM: DoEnumDevices");
    return 1;
}

std::uint32_t FakeDriver::Setup(const HostSetupRecord* record) {
    if (record != nullptr) setupValue = record->setupValue;
    return 1;
}

std::uint32_t FakeDriver::Free_ZGX_EnumDevices(Word, Word) {
    host::PassMessage("TOLM: Free_ZGX_EnumDevices");
    return 1;
}

void FakeDriver::SetSettingsBlock(const SettingsBlock* block) {
    if (block != nullptr) std::memcpy(&settingsBlock, block, sizeof settingsBlock);
}

void FakeDriver::GetSettingsBlock(SettingsBlock* block) {
    if (block != nullptr) std::memcpy(block, &settingsBlock, sizeof settingsBlock);
}

const char* FakeDriver::GetDriverName() { return kDriverName; }

std::uint32_t FakeDriver::GetSetupValue() { return setupValue; }

Matrix4* FakeDriver::GetViewProjection() { return &viewProjection; }

void FakeDriver::SetCamera(const CameraDesc* camera) {
    if (camera != nullptr) tolm::SetCamera(*camera);
}

CameraDesc* FakeDriver::GetCameraCopy() { return &cameraCopy; }

void FakeDriver::Slot28(float* out1, float* out2, float* out3, float* out4) {
    // Written in argument order, so one pointer given four times ends up holding 480.
    if (out1 != nullptr) *out1 = 0.0f;
    if (out2 != nullptr) *out2 = 0.0f;
    if (out3 != nullptr) *out3 = 640.0f;
    if (out4 != nullptr) *out4 = 480.0f;
}

ZGX_obj* FakeDriver::CreateObject() { return tolm::CreateObject(); }

void FakeDriver::BuildVertexBlock(const MeshSource* source, ZGX_obj* object, Word) {
    tolm::BuildVertexBlock(source, object);
}

VertexBlock* FakeDriver::AddRefVertexBlock(VertexBlock* block, Word, Word) { return tolm::AddRefVertexBlock(block); }

void FakeDriver::ReleaseVertexBlock(VertexBlock* block, void*) { tolm::ReleaseVertexBlock(block); }

std::uint32_t FakeDriver::CopyDeviceName(char* buffer, Word) {
    if (buffer != nullptr) std::memcpy(buffer, kDeviceName, sizeof kDeviceName);
    return sizeof kDeviceName;
}

}  // namespace tolm
