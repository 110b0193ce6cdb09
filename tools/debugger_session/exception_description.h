#pragma once
// Says what an exception was and where, the address as module+offset, for a person to find
// it in a listing: "access violation writing 0x00000000 at crash.dll+0x1010". Windows only.
#include <windows.h>

#include <string>

namespace tolm::tools {

// `process` is the one the exception happened in, this one or a debugged child.
std::string DescribeException(HANDLE process, const EXCEPTION_RECORD& record);

}  // namespace tolm::tools
