/*
 * Turns doubles into JSON values and back, giving NaN and the infinities a string form on the way
 * out and accepting exactly those strings on the way in.
 */
#include "tools/zgxhost/report/report_number.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace tolm::zgxhost {

nlohmann::ordered_json Number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

double NumberFrom(const nlohmann::ordered_json& value) {
    if (value.is_number()) return value.get<double>();
    if (value == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (value == "inf") return std::numeric_limits<double>::infinity();
    if (value == "-inf") return -std::numeric_limits<double>::infinity();
    throw std::invalid_argument("not a number of a report: " + value.dump());
}

// A string passes through unchanged; a number goes through %g, so 1234567 at precision 6 becomes
// 1.23457e+06.
std::string NumberText(const nlohmann::ordered_json& value, int precision) {
    if (value.is_string()) return value.get<std::string>();
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", precision, value.get<double>());
    return text;
}

}  // namespace tolm::zgxhost
