#pragma once
// UTF-8 text, as the tools keep it, to and from the UTF-16 of the Windows wide-character
// APIs. Windows only. Invalid input becomes U+FFFD rather than an error: a name that cannot
// be shown exactly is still shown.
#include <string>
#include <string_view>

namespace tolm::tools {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace tolm::tools
