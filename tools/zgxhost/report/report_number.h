#pragma once
// Numbers in a report. JSON has no NaN or infinities (a library writes them as null, and
// reading null back as a number fails), so the report keeps them as the strings "nan", "inf"
// and "-inf": a camera that the driver cannot make sense of is reported, not lost.
#include <string>

#include <nlohmann/json.hpp>

namespace tolm::zgxhost {

nlohmann::ordered_json Number(double value);
// Back from a report or a request: a number, or one of the three strings. Throws
// std::invalid_argument for anything else.
double NumberFrom(const nlohmann::ordered_json& value);
// For the text report: "%.*g" with `precision` significant digits, or "nan", "inf", "-inf".
std::string NumberText(const nlohmann::ordered_json& value, int precision = 6);

}  // namespace tolm::zgxhost
