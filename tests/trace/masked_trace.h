#pragma once
// A trace with the addresses that a session named put back as their names, "<object>", so
// that it compares with the expected text whatever the addresses were in this run.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/trace/host_sessions.h"

namespace tolm::test {

// The address as the trace writes it.
inline std::string AddressText(const void* address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}

inline std::string Masked(std::string trace, const AddressNames& names) {
    for (const NamedAddress& named : names) {
        const std::string address = AddressText(named.address);
        const std::string name = "<" + named.name + ">";
        for (std::size_t at = trace.find(address); at != std::string::npos;
             at = trace.find(address, at + name.size())) {
            trace.replace(at, address.size(), name);
        }
    }
    return trace;
}

}  // namespace tolm::test
