// qvprobe's JSON read back with a real parser, so that tests compare fields
// exactly ("ac": 1 must not pass for "ac": 12).
#pragma once

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

using Json = nlohmann::json;

// The value of one JSON text, or a discarded value when it is not JSON.
inline Json ParseJson(const std::string& aText) {
    return Json::parse(aText, nullptr, false);
}

// One value per line.
inline std::vector<Json> ParseJsonLines(const std::string& aText) {
    std::vector<Json> values;
    std::istringstream in(aText);
    for (std::string line; std::getline(in, line);) values.push_back(ParseJson(line));
    return values;
}

// The object whose "file" is aFile among aValues, or null.
inline Json FindFile(const std::vector<Json>& aValues, const std::string& aFile) {
    for (const Json& value : aValues) {
        if (value.is_object() && value.value("file", std::string()) == aFile) return value;
    }
    return Json();
}
