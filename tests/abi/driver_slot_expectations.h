#pragma once
// What the host may rely on for each of the driver's 178 slots, written once as data:
// slot number, argument count, answer.
#include <array>
#include <cstdint>

namespace tolm::test {

enum class Answer {
    Value,           // the 32-bit number given
    Nothing,         // no result
    Float10,         // the float 10.0 in ST(0)
    DriverWord,      // the driver's driverWord, 0
    SetupValue,      // what the latest Setup stored
    DriverName,      // the address of "Faked driver"
    ViewProjection,  // the address of the module's view-projection matrix
    CameraCopy,      // the address of the module's copy of the camera record
    NewObject,       // a new scene object, or null without memory
    FirstArgument,   // the value of argument 1
};

struct SlotExpectation {
    unsigned slot;
    unsigned argCount;
    Answer answer;
    std::uint32_t value = 0;
};

inline constexpr std::array<SlotExpectation, 178> kDriverSlots{{
    {0, 2, Answer::Value, 1},             // DoEnumDevices
    {1, 1, Answer::Value, 1},             // Setup
    {2, 0, Answer::Value, 0},             // Slot2
    {3, 0, Answer::Value, 1},             // Slot3
    {4, 0, Answer::DriverWord},           // GetDriverWord
    {5, 0, Answer::Value, 1},             // Slot5
    {6, 2, Answer::Value, 1},             // Free_ZGX_EnumDevices
    {7, 0, Answer::Value, 1},             // Slot7
    {8, 0, Answer::Value, 1},             // Slot8
    {9, 6, Answer::Value, 1},             // Slot9
    {10, 7, Answer::Value, 1},            // Slot10
    {11, 1, Answer::Nothing},             // SetSettingsBlock
    {12, 1, Answer::Nothing},             // GetSettingsBlock
    {13, 0, Answer::DriverName},          // GetDriverName
    {14, 0, Answer::Value, 1},            // Slot14
    {15, 0, Answer::Value, 640},          // Slot15
    {16, 0, Answer::Value, 480},          // Slot16
    {17, 1, Answer::Nothing},             // Slot17
    {18, 0, Answer::Nothing},             // Slot18
    {19, 1, Answer::Value, 0},            // Slot19
    {20, 0, Answer::Value, 1},            // Slot20
    {21, 0, Answer::Nothing},             // Slot21
    {22, 0, Answer::Value, 0},            // Slot22
    {23, 0, Answer::SetupValue},          // GetSetupValue
    {24, 0, Answer::ViewProjection},      // GetViewProjection
    {25, 1, Answer::Nothing},             // SetCamera
    {26, 0, Answer::CameraCopy},          // GetCameraCopy
    {27, 0, Answer::Value, 1},            // Slot27
    {28, 4, Answer::Nothing},             // Slot28
    {29, 1, Answer::Value, 1},            // Slot29
    {30, 0, Answer::Value, 0},            // Slot30
    {31, 1, Answer::Nothing},             // Slot31
    {32, 0, Answer::Value, 0},            // Slot32
    {33, 0, Answer::Value, 1},            // Slot33
    {34, 1, Answer::Nothing},             // Slot34
    {35, 0, Answer::Value, 1},            // Slot35
    {36, 3, Answer::Nothing},             // Slot36
    {37, 0, Answer::Nothing},             // Slot37
    {38, 1, Answer::Value, 0x12345678},   // Slot38
    {39, 1, Answer::Value, 0x12345678},   // Slot39
    {40, 0, Answer::Nothing},             // Slot40
    {41, 0, Answer::Nothing},             // Slot41
    {42, 1, Answer::Nothing},             // Slot42
    {43, 1, Answer::Nothing},             // Slot43
    {44, 8, Answer::Value, 1},            // Slot44
    {45, 0, Answer::Value, 1},            // Slot45
    {46, 0, Answer::Nothing},             // Slot46
    {47, 0, Answer::Nothing},             // Slot47
    {48, 1, Answer::Nothing},             // Slot48
    {49, 1, Answer::Nothing},             // Slot49
    {50, 1, Answer::Nothing},             // Slot50
    {51, 0, Answer::Nothing},             // Slot51
    {52, 0, Answer::Nothing},             // Slot52
    {53, 1, Answer::Value, 10},           // Slot53
    {54, 3, Answer::Float10},             // Slot54
    {55, 4, Answer::Value, 0},            // Slot55
    {56, 7, Answer::Nothing},             // Slot56
    {57, 0, Answer::Nothing},             // Slot57
    {58, 1, Answer::Nothing},             // Slot58
    {59, 1, Answer::Nothing},             // Slot59
    {60, 1, Answer::Nothing},             // Slot60
    {61, 0, Answer::Value, 2},            // Slot61
    {62, 2, Answer::Nothing},             // Slot62
    {63, 1, Answer::Nothing},             // Slot63
    {64, 2, Answer::Nothing},             // Slot64
    {65, 1, Answer::Nothing},             // Slot65
    {66, 2, Answer::Nothing},             // Slot66
    {67, 1, Answer::Nothing},             // Slot67
    {68, 0, Answer::Value, 3},            // Slot68
    {69, 1, Answer::Nothing},             // Slot69
    {70, 1, Answer::Nothing},             // Slot70
    {71, 0, Answer::Value, 0},            // Slot71
    {72, 1, Answer::Nothing},             // Slot72
    {73, 0, Answer::Value, 0},            // Slot73
    {74, 1, Answer::Nothing},             // Slot74
    {75, 0, Answer::Value, 1},            // Slot75
    {76, 1, Answer::Nothing},             // Slot76
    {77, 0, Answer::Value, 0},            // Slot77
    {78, 0, Answer::NewObject},           // CreateObject
    {79, 3, Answer::Nothing},             // BuildVertexBlock
    {80, 3, Answer::FirstArgument},       // AddRefVertexBlock
    {81, 2, Answer::Nothing},             // ReleaseVertexBlock
    {82, 1, Answer::Nothing},             // Slot82
    {83, 1, Answer::Value, 1},            // Slot83
    {84, 0, Answer::Nothing},             // Slot84
    {85, 0, Answer::Value, 8},            // Slot85
    {86, 1, Answer::Nothing},             // Slot86
    {87, 2, Answer::Value, 0},            // Slot87
    {88, 4, Answer::Nothing},             // Slot88
    {89, 3, Answer::Value, 0},            // Slot89
    {90, 2, Answer::Value, 0},            // Slot90
    {91, 1, Answer::Nothing},             // Slot91
    {92, 1, Answer::Nothing},             // Slot92
    {93, 3, Answer::Value, 0},            // Slot93
    {94, 2, Answer::Value, 0},            // Slot94
    {95, 1, Answer::Nothing},             // Slot95
    {96, 1, Answer::Value, 0},            // Slot96
    {97, 0, Answer::Value, 0},            // Slot97
    {98, 0, Answer::Value, 0},            // Slot98
    {99, 0, Answer::Nothing},             // Slot99
    {100, 4, Answer::Nothing},            // Slot100
    {101, 0, Answer::Nothing},            // Slot101
    {102, 1, Answer::Nothing},            // Slot102
    {103, 1, Answer::Nothing},            // Slot103
    {104, 1, Answer::Nothing},            // Slot104
    {105, 1, Answer::Nothing},            // Slot105
    {106, 0, Answer::Nothing},            // Slot106
    {107, 0, Answer::Nothing},            // Slot107
    {108, 0, Answer::Nothing},            // Slot108
    {109, 0, Answer::Value, 0},           // Slot109
    {110, 1, Answer::Nothing},            // Slot110
    {111, 0, Answer::Value, 0},           // Slot111
    {112, 2, Answer::Nothing},            // Slot112
    {113, 1, Answer::Nothing},            // Slot113
    {114, 1, Answer::Value, 1},           // Slot114
    {115, 2, Answer::Value, 0},           // Slot115
    {116, 0, Answer::Value, 0},           // Slot116
    {117, 0, Answer::Nothing},            // Slot117
    {118, 0, Answer::Nothing},            // Slot118
    {119, 0, Answer::Value, 0},           // Slot119
    {120, 5, Answer::Nothing},            // Slot120
    {121, 3, Answer::Value, 1},           // Slot121
    {122, 0, Answer::Nothing},            // Slot122
    {123, 0, Answer::Nothing},            // Slot123
    {124, 0, Answer::Nothing},            // Slot124
    {125, 0, Answer::Nothing},            // Slot125
    {126, 2, Answer::Value, 15},          // CopyDeviceName
    {127, 1, Answer::Value, 0},           // Slot127
    {128, 1, Answer::Nothing},            // Slot128
    {129, 2, Answer::Value, 0x12345678},  // Slot129
    {130, 5, Answer::Nothing},            // Slot130
    {131, 4, Answer::Value, 0x12345678},  // Slot131
    {132, 1, Answer::Value, 0x12345678},  // Slot132
    {133, 1, Answer::Nothing},            // Slot133
    {134, 1, Answer::Nothing},            // Slot134
    {135, 3, Answer::Value, 0x12345678},  // Slot135
    {136, 4, Answer::Value, 0x12345678},  // Slot136
    {137, 1, Answer::Nothing},            // Slot137
    {138, 1, Answer::Nothing},            // Slot138
    {139, 2, Answer::Value, 0x12345678},  // Slot139
    {140, 1, Answer::Nothing},            // Slot140
    {141, 1, Answer::Nothing},            // Slot141
    {142, 2, Answer::Value, 0x12345678},  // Slot142
    {143, 1, Answer::Nothing},            // Slot143
    {144, 1, Answer::Nothing},            // Slot144
    {145, 2, Answer::Value, 1},           // Slot145
    {146, 2, Answer::Nothing},            // Slot146
    {147, 2, Answer::Nothing},            // Slot147
    {148, 1, Answer::Nothing},            // Slot148
    {149, 2, Answer::Nothing},            // Slot149
    {150, 1, Answer::Nothing},            // Slot150
    {151, 0, Answer::Nothing},            // Slot151
    {152, 0, Answer::Nothing},            // Slot152
    {153, 0, Answer::Nothing},            // Slot153
    {154, 1, Answer::Value, 0x12345678},  // Slot154
    {155, 4, Answer::Value, 1},           // Slot155
    {156, 4, Answer::Value, 1},           // Slot156
    {157, 3, Answer::Value, 1},           // Slot157
    {158, 3, Answer::Value, 1},           // Slot158
    {159, 4, Answer::Value, 1},           // Slot159
    {160, 2, Answer::Value, 1},           // Slot160
    {161, 4, Answer::Value, 1},           // Slot161
    {162, 1, Answer::Value, 1},           // Slot162
    {163, 3, Answer::Value, 0},           // Slot163
    {164, 1, Answer::Value, 0},           // Slot164
    {165, 3, Answer::Value, 0},           // Slot165
    {166, 2, Answer::Nothing},            // Slot166
    {167, 2, Answer::Nothing},            // Slot167
    {168, 2, Answer::Nothing},            // Slot168
    {169, 1, Answer::Value, 0},           // Slot169
    {170, 1, Answer::Value, 0},           // Slot170
    {171, 2, Answer::Nothing},            // Slot171
    {172, 2, Answer::Nothing},            // Slot172
    {173, 1, Answer::Value, 0},           // Slot173
    {174, 3, Answer::Value, 0},           // Slot174
    {175, 2, Answer::Value, 0},           // Slot175
    {176, 0, Answer::Value, 0},           // Slot176
    {177, 3, Answer::Value, 0},           // Slot177
}};

// Entry i is slot i, so a line missed or doubled while editing the table fails the build.
inline constexpr bool EntriesInSlotOrder() {
    for (unsigned i = 0; i < kDriverSlots.size(); ++i) {
        if (kDriverSlots[i].slot != i) return false;
    }
    return true;
}
static_assert(EntriesInSlotOrder(), "kDriverSlots must list slots 0 to 177 in order, one entry each");

}  // namespace tolm::test
