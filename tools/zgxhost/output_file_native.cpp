/*
 * Passes the path's bytes to fopen unchanged; "wb" empties a file that already exists.
 */
#include "tools/zgxhost/output_file.h"

namespace tolm::zgxhost {

std::FILE* OpenForWriting(const std::string& utf8Path) { return std::fopen(utf8Path.c_str(), "wb"); }

}  // namespace tolm::zgxhost
