#pragma once
// The module's one driver. Almost every slot answers with a constant, written on its line;
// the few that do work are defined in fake_driver.cpp and in the camera and collision code.
#include <cstdint>
#include <type_traits>

#include "host/driver_interface.h"

namespace tolm {

// The answer of the ten slots of the fixed-value family.
inline constexpr std::uint32_t kFixedAnswer = 0x12345678;

class FakeDriver final : public DriverInterface {
public:
    std::uint32_t TOLM_THISCALL DoEnumDevices(Word, Word) override;  // 0
    std::uint32_t TOLM_THISCALL Setup(const HostSetupRecord* record) override;  // 1
    std::uint32_t TOLM_THISCALL Slot2() override { return 0; }  // 2
    std::uint32_t TOLM_THISCALL Slot3() override { return 1; }  // 3
    std::uint32_t TOLM_THISCALL GetDriverWord() override { return driverWord; }  // 4
    std::uint32_t TOLM_THISCALL Slot5() override { return 1; }  // 5
    std::uint32_t TOLM_THISCALL Free_ZGX_EnumDevices(Word, Word) override;  // 6
    std::uint32_t TOLM_THISCALL Slot7() override { return 1; }  // 7
    std::uint32_t TOLM_THISCALL Slot8() override { return 1; }  // 8
    std::uint32_t TOLM_THISCALL Slot9(Word, Word, Word, Word, Word, Word) override { return 1; }  // 9
    std::uint32_t TOLM_THISCALL Slot10(Word, Word, Word, Word, Word, Word, Word) override { return 1; }  // 10
    void TOLM_THISCALL SetSettingsBlock(const SettingsBlock* block) override;  // 11
    void TOLM_THISCALL GetSettingsBlock(SettingsBlock* block) override;  // 12
    const char* TOLM_THISCALL GetDriverName() override;  // 13
    std::uint32_t TOLM_THISCALL Slot14() override { return 1; }  // 14
    std::uint32_t TOLM_THISCALL Slot15() override { return 640; }  // 15
    std::uint32_t TOLM_THISCALL Slot16() override { return 480; }  // 16
    void TOLM_THISCALL Slot17(Word) override {}  // 17
    void TOLM_THISCALL Slot18() override {}  // 18
    std::uint32_t TOLM_THISCALL Slot19(Word) override { return 0; }  // 19
    std::uint32_t TOLM_THISCALL Slot20() override { return 1; }  // 20
    void TOLM_THISCALL Slot21() override {}  // 21
    std::uint32_t TOLM_THISCALL Slot22() override { return 0; }  // 22
    std::uint32_t TOLM_THISCALL GetSetupValue() override;  // 23
    Matrix4* TOLM_THISCALL GetViewProjection() override;  // 24
    void TOLM_THISCALL SetCamera(const CameraDesc* camera) override;  // 25
    CameraDesc* TOLM_THISCALL GetCameraCopy() override;  // 26
    std::uint32_t TOLM_THISCALL Slot27() override { return 1; }  // 27
    void TOLM_THISCALL Slot28(float* out1, float* out2, float* out3, float* out4) override;  // 28
    std::uint32_t TOLM_THISCALL Slot29(Word) override { return 1; }  // 29
    std::uint32_t TOLM_THISCALL Slot30() override { return 0; }  // 30
    void TOLM_THISCALL Slot31(Word) override {}  // 31
    std::uint32_t TOLM_THISCALL Slot32() override { return 0; }  // 32
    std::uint32_t TOLM_THISCALL Slot33() override { return 1; }  // 33
    void TOLM_THISCALL Slot34(Word) override {}  // 34
    std::uint32_t TOLM_THISCALL Slot35() override { return 1; }  // 35
    void TOLM_THISCALL Slot36(Word, Word, Word) override {}  // 36
    void TOLM_THISCALL Slot37() override {}  // 37
    std::uint32_t TOLM_THISCALL Slot38(Word) override { return kFixedAnswer; }  // 38
    std::uint32_t TOLM_THISCALL Slot39(Word) override { return kFixedAnswer; }  // 39
    void TOLM_THISCALL Slot40() override {}  // 40
    void TOLM_THISCALL Slot41() override {}  // 41
    void TOLM_THISCALL Slot42(Word) override {}  // 42
    void TOLM_THISCALL Slot43(Word) override {}  // 43
    std::uint32_t TOLM_THISCALL Slot44(Word, Word, Word, Word, Word, Word, Word, Word) override { return 1; }  // 44
    std::uint32_t TOLM_THISCALL Slot45() override { return 1; }  // 45
    void TOLM_THISCALL Slot46() override {}  // 46
    void TOLM_THISCALL Slot47() override {}  // 47
    void TOLM_THISCALL Slot48(Word) override {}  // 48
    void TOLM_THISCALL Slot49(Word) override {}  // 49
    void TOLM_THISCALL Slot50(Word) override {}  // 50
    void TOLM_THISCALL Slot51() override {}  // 51
    void TOLM_THISCALL Slot52() override {}  // 52
    std::uint32_t TOLM_THISCALL Slot53(Word) override { return 10; }  // 53
    float TOLM_THISCALL Slot54(Word, Word, Word) override { return 10.0f; }  // 54
    std::uint32_t TOLM_THISCALL Slot55(Word, Word, Word, Word) override { return 0; }  // 55
    void TOLM_THISCALL Slot56(Word, Word, Word, Word, Word, Word, Word) override {}  // 56
    void TOLM_THISCALL Slot57() override {}  // 57
    void TOLM_THISCALL Slot58(Word) override {}  // 58
    void TOLM_THISCALL Slot59(Word) override {}  // 59
    void TOLM_THISCALL Slot60(Word) override {}  // 60
    std::uint32_t TOLM_THISCALL Slot61() override { return 2; }  // 61
    void TOLM_THISCALL Slot62(Word, Word) override {}  // 62
    void TOLM_THISCALL Slot63(Word) override {}  // 63
    void TOLM_THISCALL Slot64(Word, Word) override {}  // 64
    void TOLM_THISCALL Slot65(Word) override {}  // 65
    void TOLM_THISCALL Slot66(Word, Word) override {}  // 66
    void TOLM_THISCALL Slot67(Word) override {}  // 67
    std::uint32_t TOLM_THISCALL Slot68() override { return 3; }  // 68
    void TOLM_THISCALL Slot69(Word) override {}  // 69
    void TOLM_THISCALL Slot70(Word) override {}  // 70
    std::uint32_t TOLM_THISCALL Slot71() override { return 0; }  // 71
    void TOLM_THISCALL Slot72(Word) override {}  // 72
    std::uint32_t TOLM_THISCALL Slot73() override { return 0; }  // 73
    void TOLM_THISCALL Slot74(Word) override {}  // 74
    std::uint32_t TOLM_THISCALL Slot75() override { return 1; }  // 75
    void TOLM_THISCALL Slot76(Word) override {}  // 76
    std::uint32_t TOLM_THISCALL Slot77() override { return 0; }  // 77
    ZGX_obj* TOLM_THISCALL CreateObject() override;  // 78
    void TOLM_THISCALL BuildVertexBlock(const MeshSource* source, ZGX_obj* object, Word) override;  // 79
    VertexBlock* TOLM_THISCALL AddRefVertexBlock(VertexBlock* block, Word, Word) override;  // 80
    void TOLM_THISCALL ReleaseVertexBlock(VertexBlock* block, void* owner) override;  // 81
    void TOLM_THISCALL Slot82(Word) override {}  // 82
    std::uint32_t TOLM_THISCALL Slot83(Word) override { return 1; }  // 83
    void TOLM_THISCALL Slot84() override {}  // 84
    std::uint32_t TOLM_THISCALL Slot85() override { return 8; }  // 85
    void TOLM_THISCALL Slot86(Word) override {}  // 86
    std::uint32_t TOLM_THISCALL Slot87(Word, Word) override { return 0; }  // 87
    void TOLM_THISCALL Slot88(Word, Word, Word, Word) override {}  // 88
    std::uint32_t TOLM_THISCALL Slot89(Word, Word, Word) override { return 0; }  // 89
    std::uint32_t TOLM_THISCALL Slot90(Word, Word) override { return 0; }  // 90
    void TOLM_THISCALL Slot91(Word) override {}  // 91
    void TOLM_THISCALL Slot92(Word) override {}  // 92
    std::uint32_t TOLM_THISCALL Slot93(Word, Word, Word) override { return 0; }  // 93
    std::uint32_t TOLM_THISCALL Slot94(Word, Word) override { return 0; }  // 94
    void TOLM_THISCALL Slot95(Word) override {}  // 95
    std::uint32_t TOLM_THISCALL Slot96(Word) override { return 0; }  // 96
    std::uint32_t TOLM_THISCALL Slot97() override { return 0; }  // 97
    std::uint32_t TOLM_THISCALL Slot98() override { return 0; }  // 98
    void TOLM_THISCALL Slot99() override {}  // 99
    void TOLM_THISCALL Slot100(Word, Word, Word, Word) override {}  // 100
    void TOLM_THISCALL Slot101() override {}  // 101
    void TOLM_THISCALL Slot102(Word) override {}  // 102
    void TOLM_THISCALL Slot103(Word) override {}  // 103
    void TOLM_THISCALL Slot104(Word) override {}  // 104
    void TOLM_THISCALL Slot105(Word) override {}  // 105
    void TOLM_THISCALL Slot106() override {}  // 106
    void TOLM_THISCALL Slot107() override {}  // 107
    void TOLM_THISCALL Slot108() override {}  // 108
    std::uint32_t TOLM_THISCALL Slot109() override { return 0; }  // 109
    void TOLM_THISCALL Slot110(Word) override {}  // 110
    std::uint32_t TOLM_THISCALL Slot111() override { return 0; }  // 111
    void TOLM_THISCALL Slot112(Word, Word) override {}  // 112
    void TOLM_THISCALL Slot113(Word) override {}  // 113
    std::uint32_t TOLM_THISCALL Slot114(Word) override { return 1; }  // 114
    std::uint32_t TOLM_THISCALL Slot115(Word, Word) override { return 0; }  // 115
    std::uint32_t TOLM_THISCALL Slot116() override { return 0; }  // 116
    void TOLM_THISCALL Slot117() override {}  // 117
    void TOLM_THISCALL Slot118() override {}  // 118
    std::uint32_t TOLM_THISCALL Slot119() override { return 0; }  // 119
    void TOLM_THISCALL Slot120(Word, Word, Word, Word, Word) override {}  // 120
    std::uint32_t TOLM_THISCALL Slot121(Word, Word, Word) override { return 1; }  // 121
    void TOLM_THISCALL Slot122() override {}  // 122
    void TOLM_THISCALL Slot123() override {}  // 123
    void TOLM_THISCALL Slot124() override {}  // 124
    void TOLM_THISCALL Slot125() override {}  // 125
    std::uint32_t TOLM_THISCALL CopyDeviceName(char* buffer, Word) override;  // 126
    std::uint32_t TOLM_THISCALL Slot127(Word) override { return 0; }  // 127
    void TOLM_THISCALL Slot128(Word) override {}  // 128
    std::uint32_t TOLM_THISCALL Slot129(Word, Word) override { return kFixedAnswer; }  // 129
    void TOLM_THISCALL Slot130(Word, Word, Word, Word, Word) override {}  // 130
    std::uint32_t TOLM_THISCALL Slot131(Word, Word, Word, Word) override { return kFixedAnswer; }  // 131
    std::uint32_t TOLM_THISCALL Slot132(Word) override { return kFixedAnswer; }  // 132
    void TOLM_THISCALL Slot133(Word) override {}  // 133
    void TOLM_THISCALL Slot134(Word) override {}  // 134
    std::uint32_t TOLM_THISCALL Slot135(Word, Word, Word) override { return kFixedAnswer; }  // 135
    std::uint32_t TOLM_THISCALL Slot136(Word, Word, Word, Word) override { return kFixedAnswer; }  // 136
    void TOLM_THISCALL Slot137(Word) override {}  // 137
    void TOLM_THISCALL Slot138(Word) override {}  // 138
    std::uint32_t TOLM_THISCALL Slot139(Word, Word) override { return kFixedAnswer; }  // 139
    void TOLM_THISCALL Slot140(Word) override {}  // 140
    void TOLM_THISCALL Slot141(Word) override {}  // 141
    std::uint32_t TOLM_THISCALL Slot142(Word, Word) override { return kFixedAnswer; }  // 142
    void TOLM_THISCALL Slot143(Word) override {}  // 143
    void TOLM_THISCALL Slot144(Word) override {}  // 144
    std::uint32_t TOLM_THISCALL Slot145(Word, Word) override { return 1; }  // 145
    void TOLM_THISCALL Slot146(Word, Word) override {}  // 146
    void TOLM_THISCALL Slot147(Word, Word) override {}  // 147
    void TOLM_THISCALL Slot148(Word) override {}  // 148
    void TOLM_THISCALL Slot149(Word, Word) override {}  // 149
    void TOLM_THISCALL Slot150(Word) override {}  // 150
    void TOLM_THISCALL Slot151() override {}  // 151
    void TOLM_THISCALL Slot152() override {}  // 152
    void TOLM_THISCALL Slot153() override {}  // 153
    std::uint32_t TOLM_THISCALL Slot154(Word) override { return kFixedAnswer; }  // 154
    std::uint32_t TOLM_THISCALL Slot155(Word, Word, Word, Word) override { return 1; }  // 155
    std::uint32_t TOLM_THISCALL Slot156(Word, Word, Word, Word) override { return 1; }  // 156
    std::uint32_t TOLM_THISCALL Slot157(Word, Word, Word) override { return 1; }  // 157
    std::uint32_t TOLM_THISCALL Slot158(Word, Word, Word) override { return 1; }  // 158
    std::uint32_t TOLM_THISCALL Slot159(Word, Word, Word, Word) override { return 1; }  // 159
    std::uint32_t TOLM_THISCALL Slot160(Word, Word) override { return 1; }  // 160
    std::uint32_t TOLM_THISCALL Slot161(Word, Word, Word, Word) override { return 1; }  // 161
    std::uint32_t TOLM_THISCALL Slot162(Word) override { return 1; }  // 162
    std::uint32_t TOLM_THISCALL Slot163(Word, Word, Word) override { return 0; }  // 163
    std::uint32_t TOLM_THISCALL Slot164(Word) override { return 0; }  // 164
    std::uint32_t TOLM_THISCALL Slot165(Word, Word, Word) override { return 0; }  // 165
    void TOLM_THISCALL Slot166(Word, Word) override {}  // 166
    void TOLM_THISCALL Slot167(Word, Word) override {}  // 167
    void TOLM_THISCALL Slot168(Word, Word) override {}  // 168
    std::uint32_t TOLM_THISCALL Slot169(Word) override { return 0; }  // 169
    std::uint32_t TOLM_THISCALL Slot170(Word) override { return 0; }  // 170
    void TOLM_THISCALL Slot171(Word, Word) override {}  // 171
    void TOLM_THISCALL Slot172(Word, Word) override {}  // 172
    std::uint32_t TOLM_THISCALL Slot173(Word) override { return 0; }  // 173
    std::uint32_t TOLM_THISCALL Slot174(Word, Word, Word) override { return 0; }  // 174
    std::uint32_t TOLM_THISCALL Slot175(Word, Word) override { return 0; }  // 175
    std::uint32_t TOLM_THISCALL Slot176() override { return 0; }  // 176
    std::uint32_t TOLM_THISCALL Slot177(Word, Word, Word) override { return 0; }  // 177

private:
    std::uint32_t driverWord = 0;
};

// The object is given back without running any code of its own.
static_assert(std::is_trivially_destructible_v<FakeDriver>);
static_assert(sizeof(FakeDriver) == 8, "table pointer and driverWord, nothing else");

}  // namespace tolm
