#include "tools/zgxhost/report/report_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tolm::zgxhost {
namespace {

template <typename T>
std::string ShortestText(T value) {
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::optional<std::string> NonFiniteName(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return std::nullopt;
}

}  // namespace

nlohmann::ordered_json Number(float value) {
    if (auto name = NonFiniteName(value)) return *name;
    // Kept as the double nearest the float's shortest decimal, which JSON writes with the same
    // digits and which reads back as the same float.
    return std::strtod(ShortestText(value).c_str(), nullptr);
}

nlohmann::ordered_json Number(double value) {
    if (auto name = NonFiniteName(value)) return *name;
    return value;
}

double NumberFrom(const nlohmann::ordered_json& value) {
    if (value.is_number()) return value.get<double>();
    if (value == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (value == "inf") return std::numeric_limits<double>::infinity();
    if (value == "-inf") return -std::numeric_limits<double>::infinity();
    throw std::invalid_argument("not a number of a report: " + value.dump());
}

std::string NumberText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    return ShortestText(value.get<double>());
}

}  // namespace tolm::zgxhost
