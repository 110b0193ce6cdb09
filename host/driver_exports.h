#pragma once
// How the host binds to a driver module: two exports, C linkage, cdecl, ZGX_CreateDriver at
// ordinal 1 and ZGX_DeleteDriver at ordinal 2 (module/tolm.def gives the module these).
namespace tolm {

class DriverInterface;

inline constexpr char kCreateDriverExport[] = "ZGX_CreateDriver";
inline constexpr unsigned kCreateDriverOrdinal = 1;
inline constexpr char kDeleteDriverExport[] = "ZGX_DeleteDriver";
inline constexpr unsigned kDeleteDriverOrdinal = 2;

}  // namespace tolm

extern "C" {
using ZGX_CreateDriverFn = tolm::DriverInterface* (*)();
using ZGX_DeleteDriverFn = void (*)(tolm::DriverInterface**);
}
