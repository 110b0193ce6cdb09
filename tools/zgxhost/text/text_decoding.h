#pragma once
// Text files as they come: UTF-8 with or without a byte-order mark, or UTF-16 of either byte
// order with its mark; and names that may not be valid UTF-8, made printable in a report.
#include <string>
#include <string_view>

namespace tolm::zgxhost {

// The file's text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 with its mark is
// converted. Anything else is returned as it is, not checked.
std::string DecodeText(std::string bytes);

// `text` with each byte that is not part of a valid UTF-8 sequence replaced by U+FFFD, so that
// it can be printed and put in a JSON document.
std::string ValidUtf8(std::string_view text);

}  // namespace tolm::zgxhost
