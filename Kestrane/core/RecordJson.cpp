#include "Kestrane/core/RecordJson.h"

namespace vestagon::records {

std::optional<platform::Date> dateFrom(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return platform::parseISO8601(value.get_ref<const std::string&>());
}

std::optional<platform::UUID> uuidFrom(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return platform::UUID::parse(value.get_ref<const std::string&>());
}

std::optional<std::vector<std::string>> stringsFrom(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(value.size());
    for (const Json& element : value) {
        if (!element.is_string()) return std::nullopt;
        names.push_back(element.get_ref<const std::string&>());
    }
    return names;
}

Json stringsJson(const std::vector<std::string>& names) {
    Json list = Json::array();
    for (const auto& name : names) list.push_back(name);
    return list;
}

}  // namespace vestagon::records
