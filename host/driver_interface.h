#pragma once
// The host's 3D driver interface, called by position (see slot_conventions.h).
#include <cstdint>

#include "host/slot_conventions.h"

namespace tolm {

struct CameraDesc;
struct Matrix4;
struct MeshSource;
struct VertexBlock;
struct SettingsBlock;
struct HostSetupRecord;
class ZGX_obj;

class DriverInterface {
public:
    virtual std::uint32_t TOLM_THISCALL DoEnumDevices(Word, Word) = 0;  // 0
    virtual std::uint32_t TOLM_THISCALL Setup(const HostSetupRecord* record) = 0;  // 1
    virtual std::uint32_t TOLM_THISCALL Slot2() = 0;  // 2
    virtual std::uint32_t TOLM_THISCALL Slot3() = 0;  // 3
    virtual std::uint32_t TOLM_THISCALL GetDriverWord() = 0;  // 4
    virtual std::uint32_t TOLM_THISCALL Slot5() = 0;  // 5
    virtual std::uint32_t TOLM_THISCALL Free_ZGX_EnumDevices(Word, Word) = 0;  // 6
    virtual std::uint32_t TOLM_THISCALL Slot7() = 0;  // 7
    virtual std::uint32_t TOLM_THISCALL Slot8() = 0;  // 8
    virtual std::uint32_t TOLM_THISCALL Slot9(Word, Word, Word, Word, Word, Word) = 0;  // 9
    virtual std::uint32_t TOLM_THISCALL Slot10(Word, Word, Word, Word, Word, Word, Word) = 0;  // 10
    virtual void TOLM_THISCALL SetSettingsBlock(const SettingsBlock* block) = 0;  // 11
    virtual void TOLM_THISCALL GetSettingsBlock(SettingsBlock* block) = 0;  // 12
    virtual const char* TOLM_THISCALL GetDriverName() = 0;  // 13
    virtual std::uint32_t TOLM_THISCALL Slot14() = 0;  // 14
    virtual std::uint32_t TOLM_THISCALL Slot15() = 0;  // 15
    virtual std::uint32_t TOLM_THISCALL Slot16() = 0;  // 16
    virtual void TOLM_THISCALL Slot17(Word) = 0;  // 17
    virtual void TOLM_THISCALL Slot18() = 0;  // 18
    virtual std::uint32_t TOLM_THISCALL Slot19(Word) = 0;  // 19
    virtual std::uint32_t TOLM_THISCALL Slot20() = 0;  // 20
    virtual void TOLM_THISCALL Slot21() = 0;  // 21
    virtual std::uint32_t TOLM_THISCALL Slot22() = 0;  // 22
    virtual std::uint32_t TOLM_THISCALL GetSetupValue() = 0;  // 23
    virtual Matrix4* TOLM_THISCALL GetViewProjection() = 0;  // 24
    virtual void TOLM_THISCALL SetCamera(const CameraDesc* camera) = 0;  // 25
    virtual CameraDesc* TOLM_THISCALL GetCameraCopy() = 0;  // 26
    virtual std::uint32_t TOLM_THISCALL Slot27() = 0;  // 27
    virtual void TOLM_THISCALL Slot28(float* out1, float* out2, float* out3, float* out4) = 0;  // 28
    virtual std::uint32_t TOLM_THISCALL Slot29(Word) = 0;  // 29
    virtual std::uint32_t TOLM_THISCALL Slot30() = 0;  // 30
    virtual void TOLM_THISCALL Slot31(Word) = 0;  // 31
    virtual std::uint32_t TOLM_THISCALL Slot32() = 0;  // 32
    virtual std::uint32_t TOLM_THISCALL Slot33() = 0;  // 33
    virtual void TOLM_THISCALL Slot34(Word) = 0;  // 34
    virtual std::uint32_t TOLM_THISCALL Slot35() = 0;  // 35
    virtual void TOLM_THISCALL Slot36(Word, Word, Word) = 0;  // 36
    virtual void TOLM_THISCALL Slot37() = 0;  // 37
    virtual std::uint32_t TOLM_THISCALL Slot38(Word) = 0;  // 38
    virtual std::uint32_t TOLM_THISCALL Slot39(Word) = 0;  // 39
    virtual void TOLM_THISCALL Slot40() = 0;  // 40
    virtual void TOLM_THISCALL Slot41() = 0;  // 41
    virtual void TOLM_THISCALL Slot42(Word) = 0;  // 42
    virtual void TOLM_THISCALL Slot43(Word) = 0;  // 43
    virtual std::uint32_t TOLM_THISCALL Slot44(Word, Word, Word, Word, Word, Word, Word, Word) = 0;  // 44
    virtual std::uint32_t TOLM_THISCALL Slot45() = 0;  // 45
    virtual void TOLM_THISCALL Slot46() = 0;  // 46
    virtual void TOLM_THISCALL Slot47() = 0;  // 47
    virtual void TOLM_THISCALL Slot48(Word) = 0;  // 48
    virtual void TOLM_THISCALL Slot49(Word) = 0;  // 49
    virtual void TOLM_THISCALL Slot50(Word) = 0;  // 50
    virtual void TOLM_THISCALL Slot51() = 0;  // 51
    virtual void TOLM_THISCALL Slot52() = 0;  // 52
    virtual std::uint32_t TOLM_THISCALL Slot53(Word) = 0;  // 53
    virtual float TOLM_THISCALL Slot54(Word, Word, Word) = 0;  // 54
    virtual std::uint32_t TOLM_THISCALL Slot55(Word, Word, Word, Word) = 0;  // 55
    virtual void TOLM_THISCALL Slot56(Word, Word, Word, Word, Word, Word, Word) = 0;  // 56
    virtual void TOLM_THISCALL Slot57() = 0;  // 57
    virtual void TOLM_THISCALL Slot58(Word) = 0;  // 58
    virtual void TOLM_THISCALL Slot59(Word) = 0;  // 59
    virtual void TOLM_THISCALL Slot60(Word) = 0;  // 60
    virtual std::uint32_t TOLM_THISCALL Slot61() = 0;  // 61
    virtual void TOLM_THISCALL Slot62(Word, Word) = 0;  // 62
    virtual void TOLM_THISCALL Slot63(Word) = 0;  // 63
    virtual void TOLM_THISCALL Slot64(Word, Word) = 0;  // 64
    virtual void TOLM_THISCALL Slot65(Word) = 0;  // 65
    virtual void TOLM_THISCALL Slot66(Word, Word) = 0;  // 66
    virtual void TOLM_THISCALL Slot67(Word) = 0;  // 67
    virtual std::uint32_t TOLM_THISCALL Slot68() = 0;  // 68
    virtual void TOLM_THISCALL Slot69(Word) = 0;  // 69
    virtual void TOLM_THISCALL Slot70(Word) = 0;  // 70
    virtual std::uint32_t TOLM_THISCALL Slot71() = 0;  // 71
    virtual void TOLM_THISCALL Slot72(Word) = 0;  // 72
    virtual std::uint32_t TOLM_THISCALL Slot73() = 0;  // 73
    virtual void TOLM_THISCALL Slot74(Word) = 0;  // 74
    virtual std::uint32_t TOLM_THISCALL Slot75() = 0;  // 75
    virtual void TOLM_THISCALL Slot76(Word) = 0;  // 76
    virtual std::uint32_t TOLM_THISCALL Slot77() = 0;  // 77
    virtual ZGX_obj* TOLM_THISCALL CreateObject() = 0;  // 78
    virtual void TOLM_THISCALL BuildVertexBlock(const MeshSource* source, ZGX_obj* object, Word) = 0;  // 79
    virtual VertexBlock* TOLM_THISCALL AddRefVertexBlock(VertexBlock* block, Word, Word) = 0;  // 80
    virtual void TOLM_THISCALL ReleaseVertexBlock(VertexBlock* block, void* owner) = 0;  // 81
    virtual void TOLM_THISCALL Slot82(Word) = 0;  // 82
    virtual std::uint32_t TOLM_THISCALL Slot83(Word) = 0;  // 83
    virtual void TOLM_THISCALL Slot84() = 0;  // 84
    virtual std::uint32_t TOLM_THISCALL Slot85() = 0;  // 85
    virtual void TOLM_THISCALL Slot86(Word) = 0;  // 86
    virtual std::uint32_t TOLM_THISCALL Slot87(Word, Word) = 0;  // 87
    virtual void TOLM_THISCALL Slot88(Word, Word, Word, Word) = 0;  // 88
    virtual std::uint32_t TOLM_THISCALL Slot89(Word, Word, Word) = 0;  // 89
    virtual std::uint32_t TOLM_THISCALL Slot90(Word, Word) = 0;  // 90
    virtual void TOLM_THISCALL Slot91(Word) = 0;  // 91
    virtual void TOLM_THISCALL Slot92(Word) = 0;  // 92
    virtual std::uint32_t TOLM_THISCALL Slot93(Word, Word, Word) = 0;  // 93
    virtual std::uint32_t TOLM_THISCALL Slot94(Word, Word) = 0;  // 94
    virtual void TOLM_THISCALL Slot95(Word) = 0;  // 95
    virtual std::uint32_t TOLM_THISCALL Slot96(Word) = 0;  // 96
    virtual std::uint32_t TOLM_THISCALL Slot97() = 0;  // 97
    virtual std::uint32_t TOLM_THISCALL Slot98() = 0;  // 98
    virtual void TOLM_THISCALL Slot99() = 0;  // 99
    virtual void TOLM_THISCALL Slot100(Word, Word, Word, Word) = 0;  // 100
    virtual void TOLM_THISCALL Slot101() = 0;  // 101
    virtual void TOLM_THISCALL Slot102(Word) = 0;  // 102
    virtual void TOLM_THISCALL Slot103(Word) = 0;  // 103
    virtual void TOLM_THISCALL Slot104(Word) = 0;  // 104
    virtual void TOLM_THISCALL Slot105(Word) = 0;  // 105
    virtual void TOLM_THISCALL Slot106() = 0;  // 106
    virtual void TOLM_THISCALL Slot107() = 0;  // 107
    virtual void TOLM_THISCALL Slot108() = 0;  // 108
    virtual std::uint32_t TOLM_THISCALL Slot109() = 0;  // 109
    virtual void TOLM_THISCALL Slot110(Word) = 0;  // 110
    virtual std::uint32_t TOLM_THISCALL Slot111() = 0;  // 111
    virtual void TOLM_THISCALL Slot112(Word, Word) = 0;  // 112
    virtual void TOLM_THISCALL Slot113(Word) = 0;  // 113
    virtual std::uint32_t TOLM_THISCALL Slot114(Word) = 0;  // 114
    virtual std::uint32_t TOLM_THISCALL Slot115(Word, Word) = 0;  // 115
    virtual std::uint32_t TOLM_THISCALL Slot116() = 0;  // 116
    virtual void TOLM_THISCALL Slot117() = 0;  // 117
    virtual void TOLM_THISCALL Slot118() = 0;  // 118
    virtual std::uint32_t TOLM_THISCALL Slot119() = 0;  // 119
    virtual void TOLM_THISCALL Slot120(Word, Word, Word, Word, Word) = 0;  // 120
    virtual std::uint32_t TOLM_THISCALL Slot121(Word, Word, Word) = 0;  // 121
    virtual void TOLM_THISCALL Slot122() = 0;  // 122
    virtual void TOLM_THISCALL Slot123() = 0;  // 123
    virtual void TOLM_THISCALL Slot124() = 0;  // 124
    virtual void TOLM_THISCALL Slot125() = 0;  // 125
    virtual std::uint32_t TOLM_THISCALL CopyDeviceName(char* buffer, Word) = 0;  // 126
    virtual std::uint32_t TOLM_THISCALL Slot127(Word) = 0;  // 127
    virtual void TOLM_THISCALL Slot128(Word) = 0;  // 128
    virtual std::uint32_t TOLM_THISCALL Slot129(Word, Word) = 0;  // 129
    virtual void TOLM_THISCALL Slot130(Word, Word, Word, Word, Word) = 0;  // 130
    virtual std::uint32_t TOLM_THISCALL Slot131(Word, Word, Word, Word) = 0;  // 131
    virtual std::uint32_t TOLM_THISCALL Slot132(Word) = 0;  // 132
    virtual void TOLM_THISCALL Slot133(Word) = 0;  // 133
    virtual void TOLM_THISCALL Slot134(Word) = 0;  // 134
    virtual std::uint32_t TOLM_THISCALL Slot135(Word, Word, Word) = 0;  // 135
    virtual std::uint32_t TOLM_THISCALL Slot136(Word, Word, Word, Word) = 0;  // 136
    virtual void TOLM_THISCALL Slot137(Word) = 0;  // 137
    virtual void TOLM_THISCALL Slot138(Word) = 0;  // 138
    virtual std::uint32_t TOLM_THISCALL Slot139(Word, Word) = 0;  // 139
    virtual void TOLM_THISCALL Slot140(Word) = 0;  // 140
    virtual void TOLM_THISCALL Slot141(Word) = 0;  // 141
    virtual std::uint32_t TOLM_THISCALL Slot142(Word, Word) = 0;  // 142
    virtual void TOLM_THISCALL Slot143(Word) = 0;  // 143
    virtual void TOLM_THISCALL Slot144(Word) = 0;  // 144
    virtual std::uint32_t TOLM_THISCALL Slot145(Word, Word) = 0;  // 145
    virtual void TOLM_THISCALL Slot146(Word, Word) = 0;  // 146
    virtual void TOLM_THISCALL Slot147(Word, Word) = 0;  // 147
    virtual void TOLM_THISCALL Slot148(Word) = 0;  // 148
    virtual void TOLM_THISCALL Slot149(Word, Word) = 0;  // 149
    virtual void TOLM_THISCALL Slot150(Word) = 0;  // 150
    virtual void TOLM_THISCALL Slot151() = 0;  // 151
    virtual void TOLM_THISCALL Slot152() = 0;  // 152
    virtual void TOLM_THISCALL Slot153() = 0;  // 153
    virtual std::uint32_t TOLM_THISCALL Slot154(Word) = 0;  // 154
    virtual std::uint32_t TOLM_THISCALL Slot155(Word, Word, Word, Word) = 0;  // 155
    virtual std::uint32_t TOLM_THISCALL Slot156(Word, Word, Word, Word) = 0;  // 156
    virtual std::uint32_t TOLM_THISCALL Slot157(Word, Word, Word) = 0;  // 157
    virtual std::uint32_t TOLM_THISCALL Slot158(Word, Word, Word) = 0;  // 158
    virtual std::uint32_t TOLM_THISCALL Slot159(Word, Word, Word, Word) = 0;  // 159
    virtual std::uint32_t TOLM_THISCALL Slot160(Word, Word) = 0;  // 160
    virtual std::uint32_t TOLM_THISCALL Slot161(Word, Word, Word, Word) = 0;  // 161
    virtual std::uint32_t TOLM_THISCALL Slot162(Word) = 0;  // 162
    virtual std::uint32_t TOLM_THISCALL Slot163(Word, Word, Word) = 0;  // 163
    virtual std::uint32_t TOLM_THISCALL Slot164(Word) = 0;  // 164
    virtual std::uint32_t TOLM_THISCALL Slot165(Word, Word, Word) = 0;  // 165
    virtual void TOLM_THISCALL Slot166(Word, Word) = 0;  // 166
    virtual void TOLM_THISCALL Slot167(Word, Word) = 0;  // 167
    virtual void TOLM_THISCALL Slot168(Word, Word) = 0;  // 168
    virtual std::uint32_t TOLM_THISCALL Slot169(Word) = 0;  // 169
    virtual std::uint32_t TOLM_THISCALL Slot170(Word) = 0;  // 170
    virtual void TOLM_THISCALL Slot171(Word, Word) = 0;  // 171
    virtual void TOLM_THISCALL Slot172(Word, Word) = 0;  // 172
    virtual std::uint32_t TOLM_THISCALL Slot173(Word) = 0;  // 173
    virtual std::uint32_t TOLM_THISCALL Slot174(Word, Word, Word) = 0;  // 174
    virtual std::uint32_t TOLM_THISCALL Slot175(Word, Word) = 0;  // 175
    virtual std::uint32_t TOLM_THISCALL Slot176() = 0;  // 176
    virtual std::uint32_t TOLM_THISCALL Slot177(Word, Word, Word) = 0;  // 177

protected:
    // Never destroyed through the interface: ZGX_DeleteDriver frees the object directly.
    ~DriverInterface() = default;
};

}  // namespace tolm
