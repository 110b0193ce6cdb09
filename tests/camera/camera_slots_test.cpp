// Slots 24 to 26 called by position, as the host calls them, and SetCamera under the
// floating-point settings a host may leave on its thread: 24-bit x87 precision, directed
// rounding, unmasked exceptions, flushed denormals and sticky flags already set.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/abi/slot_call.h"
#include "tests/camera/camera_examples.h"
#include "tests/camera/floating_point_state.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Drives the driver object through CallSlot, so a slot in the wrong position or with the wrong
// calling convention shows up as a failed expectation. The fixture sets a camera through one slot,
// then reads the product and the stored record through the two others. One test compares these
// with the reference cameras; the other two load a floating-point state around SetCamera and
// compare the state read before the call with the one read after it.
constexpr unsigned kGetViewProjection = 24, kSetCamera = 25, kGetCameraCopy = 26;

// Both halves are read back from the registers, so they compare what the processor held, not what
// was requested.
struct StateChange {
    FloatingPointState before;
    FloatingPointState after;
};

class CameraSlotsTest : public ModuleTest {
protected:
    void SetCamera(const CameraDesc& camera) {
        const SlotOutcome outcome = CallSlot(driver, kSetCamera, {Word(&camera)});
        EXPECT_EQ(outcome.stackDelta, 0) << "SetCamera must pop its one argument";
        EXPECT_EQ(outcome.calleeSavedIntact, 1u);
        EXPECT_EQ(outcome.x87Top, 0u);
    }

    // The slot returns a pointer in eax and the reference goes straight to what it points at, so a
    // test that needs a product beyond the next SetCamera must copy it.
    const Matrix4& ViewProjection() { return *Pointer<const Matrix4>(CallSlot(driver, kGetViewProjection, {}).eax); }
    const CameraDesc& CameraCopy() { return *Pointer<const CameraDesc>(CallSlot(driver, kGetCameraCopy, {}).eax); }

    // Nothing but the call itself runs under the given state.
    StateChange SetCameraUnder(const FloatingPointState& state, const CameraDesc& camera) {
        // Built before the state is loaded, so the vector's allocation runs under the test's own
        // settings.
        const std::vector<std::uint32_t> args{Word(&camera)};
        const FloatingPointState own = CurrentFloatingPointState();
        LoadFloatingPointState(state);
        StateChange change;
        change.before = CurrentFloatingPointState();
        const SlotOutcome outcome = CallSlot(driver, kSetCamera, args);
        change.after = CurrentFloatingPointState();
        // Must come before the expectation and the return, or the test framework would run with
        // unmasked exceptions and changed rounding.
        LoadFloatingPointState(own);
        EXPECT_EQ(outcome.stackDelta, 0);
        return change;
    }
};

TEST_F(CameraSlotsTest, ReferenceCamerasThroughSlotPositions) {
    const std::pair<const CameraDesc*, const Matrix4*> references[] = {{&kAxisAlignedCamera, &kAxisAlignedProduct},
                                                                       {&kObliqueCamera, &kObliqueProduct}};
    for (const auto& [camera, product] : references) {
        SCOPED_TRACE(camera == &kAxisAlignedCamera ? "axis-aligned camera" : "oblique camera");
        SetCamera(*camera);
        ExpectSixDigits(ViewProjection(), *product);
        EXPECT_EQ(std::memcmp(&CameraCopy(), camera, sizeof *camera), 0);
    }
}

struct HostileSettings {
    std::string name;
    std::uint16_t x87Control;
    std::uint16_t x87Flags;  // of masked exceptions only
    std::uint32_t mxcsr;
};

// In the last row 0x0C72 holds rounding toward zero in 0x0C00 and precision bits of 0, which is
// 24-bit; 0x6000 selects the same rounding in MXCSR.
const HostileSettings kHostileSettings[] = {
    // 24-bit precision; invalid, zero-divide and overflow unmasked in both units; the
    // denormal, underflow and precision flags already raised.
    {"24-bit x87, exceptions unmasked", 0x0072, kDenormal | kUnderflow | kPrecision, 0x1900 | 0x32},
    // Rounding upward in both units, 53-bit x87, flush-to-zero and denormals-are-zero;
    // everything masked, every flag raised.
    {"rounding up, denormals flushed", 0x0A7F, 0x3F, 0x1F80 | 0x4000 | 0x8000 | 0x40 | 0x3F},
    {"rounding toward zero, 24-bit, exceptions unmasked", 0x0C72, kPrecision, 0x1900 | 0x6000 | 0x8000 | 0x40 | 0x20},
};

std::vector<std::pair<std::string, CameraDesc>> Cameras() {
    std::vector<std::pair<std::string, CameraDesc>> cameras{{"axis-aligned", kAxisAlignedCamera},
                                                            {"oblique", kObliqueCamera}};
    // Starts from a fresh copy of the oblique camera, so a case differs from it only in the fields
    // its lambda changes.
    auto add = [&](const std::string& name, void (*change)(CameraDesc&)) {
        CameraDesc camera = kObliqueCamera;
        change(camera);
        cameras.push_back({name, camera});
    };
    add("zero direction", [](CameraDesc& c) { c.direction = {0, 0, 0}; });
    add("zero up", [](CameraDesc& c) { c.up = {0, 0, 0}; });
    // With far / (far - near) as the depth scale, this divides 100 by 0, while the next case
    // divides 0 by 0.
    add("near equal to far", [](CameraDesc& c) { c.nearPlane = c.farPlane; });
    add("near and far 0", [](CameraDesc& c) { c.nearPlane = c.farPlane = 0; });
    add("aspect 0", [](CameraDesc& c) { c.aspect = 0; });
    add("field of view 0", [](CameraDesc& c) { c.fieldOfView = 0; });
    // The 1e-40 is a single-precision denormal, which flushing settings would turn into 0. Squared
    // in single precision, 1e-30 underflows and 3e20 overflows.
    add("huge and tiny", [](CameraDesc& c) {
        c.position = {3e38f, -3e38f, 1e-40f};  // sums overflow single precision
        c.direction = {1e-30f, 3e20f, 0};
    });
    return cameras;
}

TEST_F(CameraSlotsTest, CallersFloatingPointSettingsNeitherMatterNorChange) {
    const FloatingPointState defaults = StateWith(kX87Default, 0, kMxcsrDefault);
    for (const auto& [name, camera] : Cameras()) {
        SetCameraUnder(defaults, camera);
        // A copy taken under defaults, before the hostile calls replace the driver's product.
        const Matrix4 expected = ViewProjection();
        for (const HostileSettings& settings : kHostileSettings) {
            SCOPED_TRACE(name + " under " + settings.name);
            const StateChange change =
                SetCameraUnder(StateWith(settings.x87Control, settings.x87Flags, settings.mxcsr), camera);
            // Compared as bytes because degenerate cameras can yield NaN, which is unequal to
            // itself under floating-point comparison.
            EXPECT_TRUE(SameBits(ViewProjection(), expected)) << "the product differs from the one under defaults";
            EXPECT_EQ(change.after, change.before) << "the caller's settings or flags changed";
        }
    }
}

TEST_F(CameraSlotsTest, CallerKeepsItsFlagsAndGetsNoNewOnes) {
    // Under defaults a degenerate camera raises zero-divide and invalid inside SetCamera.
    const FloatingPointState clean = StateWith(kX87Default, 0, kMxcsrDefault);
    CameraDesc camera = kAxisAlignedCamera;
    camera.nearPlane = camera.farPlane = 0;
    const StateChange change = SetCameraUnder(clean, camera);
    EXPECT_EQ(change.after, change.before);
    // Equality alone would also hold if a flag had been up before the call; this shows that all
    // six are down.
    EXPECT_EQ(change.after.x87Status & 0x3F, 0);
    EXPECT_EQ(change.after.mxcsr & 0x3F, 0u);
}

}  // namespace
}  // namespace tolm::test
