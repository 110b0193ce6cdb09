#pragma once
// Numbers as a person writes them in a text, read one way wherever zgxhost reads them: a mesh
// file's coordinates and the camera's values on the command line.
#include <string>
#include <string_view>

namespace tolm::zgxhost {

// Reads `word` as a finite 32-bit float in decimal notation (a leading '+' allowed, as OBJ
// writers use it). Returns an empty text when it is one; otherwise what is wrong, after the
// word quoted: "'1e39' is too large for a 32-bit float (at most 3.4e38)", "'0x10' is not a
// number", "'inf' is not a finite number". A number too small for a float rounds to 0.
std::string ReadFloat(std::string_view word, float& value);

// `text` in single quotes, valid UTF-8, cut short after 40 bytes.
std::string Quoted(std::string_view text);

// `text` without a leading '+', which std::from_chars does not take.
std::string_view WithoutPlus(std::string_view text);

}  // namespace tolm::zgxhost
