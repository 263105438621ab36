#include "Platform/Json.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace platform {

struct JSONObject::Value {
    nlohmann::json json;
};

std::optional<JSONObject> JSONObject::fromData(const std::string& bytes) {
    nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (!parsed.is_object() && !parsed.is_array()) {
        return std::nullopt;
    }
    return JSONObject(std::make_unique<Value>(Value{std::move(parsed)}));
}

JSONObject::JSONObject(std::unique_ptr<Value> value) : _value(std::move(value)) {}
JSONObject::JSONObject(const JSONObject& other) : _value(std::make_unique<Value>(*other._value)) {}
JSONObject& JSONObject::operator=(const JSONObject& other) {
    _value = std::make_unique<Value>(*other._value);
    return *this;
}
JSONObject::JSONObject(JSONObject&&) noexcept = default;
JSONObject& JSONObject::operator=(JSONObject&&) noexcept = default;
JSONObject::~JSONObject() = default;

bool JSONObject::isDictionary() const {
    return _value->json.is_object();
}

String JSONObject::stringForKey(const std::string& key) const {
    if (!isDictionary()) {
        return std::nullopt;
    }
    const auto found = _value->json.find(key);
    if (found == _value->json.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace platform
