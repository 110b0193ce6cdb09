/*
 * Turns an exception record into one line of text: a name for the code, the code in hex, and the
 * address where it happened. The name comes from the record alone. The place is looked up live in
 * the process given, so that process must still exist, with its modules mapped, and the handle
 * must allow querying and reading its memory.
 */
#include "tools/debugger_session/exception_description.h"

#include <psapi.h>

#include <cstdio>

#include "tools/wide_text/wide_text.h"

namespace tolm::tools {
namespace {

std::string Hex(std::uintptr_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

std::string ExceptionName(const EXCEPTION_RECORD& record) {
    switch (record.ExceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION: {
            // A record raised by software can carry this code without the two values, which are
            // valid only up to NumberParameters.
            if (record.NumberParameters < 2) return "access violation";
            const ULONG_PTR kind = record.ExceptionInformation[0];
            const char* verb = kind == 0 ? "reading" : kind == 1 ? "writing" : "executing";
            return std::string("access violation ") + verb + " " + Hex(record.ExceptionInformation[1]);
        }
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
        case EXCEPTION_INT_OVERFLOW: return "integer overflow";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data access";
        case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
        case EXCEPTION_BREAKPOINT: return "breakpoint";
        default:
            // The EXCEPTION_FLT_* codes, denormal operand to underflow.
            if (record.ExceptionCode >= 0xC000008Du && record.ExceptionCode <= 0xC0000093u) {
                return "floating-point exception";
            }
            return "exception";
    }
}

// "name.dll+0x1234" for an address inside a mapped image, else the bare address.
std::string Place(HANDLE process, const void* address) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQueryEx(process, address, &region, sizeof region) == sizeof region && region.Type == MEM_IMAGE) {
        wchar_t path[MAX_PATH] = {};
        // The allocation base of an image mapping is the address the module was loaded at, and an
        // HMODULE is that same address, so it serves both for the name lookup and as the start of
        // the offset.
        const auto module = static_cast<HMODULE>(region.AllocationBase);
        if (K32GetModuleFileNameExW(process, module, path, MAX_PATH) != 0) {
            std::wstring name(path);
            // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text
            // stays.
            name = name.substr(name.find_last_of(L"\\/") + 1);
            return Narrow(name) + "+" +
                   Hex(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module));
        }
    }
    return Hex(reinterpret_cast<std::uintptr_t>(address)) + " (in no module)";
}

}  // namespace

std::string DescribeException(HANDLE process, const EXCEPTION_RECORD& record) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(record.ExceptionCode));
    return ExceptionName(record) + " (exception " + code + ") at " + Place(process, record.ExceptionAddress);
}

}  // namespace tolm::tools
