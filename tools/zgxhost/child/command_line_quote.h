#pragma once
// One argument quoted for a Windows command line, so that the C run-time's splitting (and
// CommandLineToArgvW) gives it back exactly: backslashes stay single unless they come before
// a quote, where each is doubled and the quote escaped.
#include <string>

namespace tolm::zgxhost {

std::string QuotedArgument(const std::string& argument);

}  // namespace tolm::zgxhost
