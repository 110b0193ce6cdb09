#pragma once
// The table of cameras and the bit patterns of their products that camera_products.py
// computes apart from the module; built into the test programs, so the DLL under Wine is
// checked against it as well as the native build.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/camera_desc.h"

namespace tolm::test {

// The text of camera_products.txt, embedded at configure time.
extern const char* const kCameraProductsText;

struct CameraProduct {
    std::string name;
    CameraDesc camera;
    std::uint32_t product[16];  // row by row
};

// The table's cameras in file order. A line that does not hold a name and 32 hexadecimal
// words is named in `error`, and the table read so far is returned.
inline std::vector<CameraProduct> CameraProductTable(std::string& error) {
    std::vector<CameraProduct> table;
    std::istringstream text(kCameraProductsText);
    std::string line;
    for (int lineNumber = 1; std::getline(text, line); ++lineNumber) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        CameraProduct entry{};
        std::uint32_t words[32];
        fields >> entry.name >> std::hex;
        int read = 0;
        while (read < 32 && fields >> words[read]) ++read;
        std::string rest;
        if (read != 32 || (fields.clear(), fields >> rest)) {
            error = "camera_products.txt line " + std::to_string(lineNumber) +
                    ": expected a name and 32 hexadecimal words; regenerate it with camera_products.py";
            return table;
        }
        std::memcpy(&entry.camera, words, sizeof entry.camera);
        std::memcpy(entry.product, words + 16, sizeof entry.product);
        table.push_back(entry);
    }
    return table;
}

}  // namespace tolm::test
