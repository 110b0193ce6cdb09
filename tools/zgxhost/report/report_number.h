#pragma once
// Numbers in a report. JSON has no NaN or infinities (a library writes them as null, and
// reading null back as a number fails), so the report keeps them as the strings "nan", "inf"
// and "-inf": a camera that the driver cannot make sense of is reported, not lost.
//
// Every number is given exactly, as the shortest decimal that reads back as the same value:
// a float the host and the module exchange as a float (1.0050491, not the 1.0050491094589233
// that its widening to double prints), a figure that zgxhost works out in double as a double.
// The text report shows the same digits as the JSON one.
#include <string>

#include <nlohmann/json.hpp>

namespace tolm::zgxhost {

nlohmann::ordered_json Number(float value);
nlohmann::ordered_json Number(double value);
// Back from a report or a request: a number, or one of the three strings. Throws
// std::invalid_argument for anything else.
double NumberFrom(const nlohmann::ordered_json& value);
// For the text report: the number's shortest digits, or "nan", "inf", "-inf".
std::string NumberText(const nlohmann::ordered_json& value);

}  // namespace tolm::zgxhost
