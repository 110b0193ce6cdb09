#pragma once
// A Windows command line split into its words as the system splits it for a program's
// arguments. Done here rather than by CommandLineToArgvW: that one lives in SHELL32.dll, whose
// load brings in the window system, and under Wine that costs each process of this program
// about 30 ms, the child processes included.
#include <string>
#include <string_view>
#include <vector>

namespace tolm::zgxhost {

// The program's name first: up to the closing quote when it starts with one, else up to the
// first space or tab, its backslashes and quotes taken as they are. Then each argument, split
// at spaces and tabs outside quotes: a quote opens or closes a quoted part, two quotes inside
// one are a quote that closes it, and backslashes are themselves unless they come before a
// quote, where each pair is one backslash and an odd one makes the quote a plain character.
// The text is UTF-8; every character that the rules look at is ASCII, so no other is split.
std::vector<std::string> CommandLineWords(std::string_view commandLine);

}  // namespace tolm::zgxhost
