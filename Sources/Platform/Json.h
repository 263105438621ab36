#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/String.h"

namespace platform {

// A parsed JSON text whose top is an object (a dictionary) or an array.
class JSONObject {
public:
    // The parsed bytes, or none when they are not a JSON text with an object
    // or an array at the top. The text may be UTF-8, UTF-16 or UTF-32, in
    // either byte order, with or without a byte order mark.
    static std::optional<JSONObject> fromData(const std::string& bytes);

    JSONObject(const JSONObject& other);
    JSONObject& operator=(const JSONObject& other);
    JSONObject(JSONObject&&) noexcept;
    JSONObject& operator=(JSONObject&&) noexcept;
    ~JSONObject();

    bool isDictionary() const;

    // The string stored under `key` in a dictionary; nil when this is not a
    // dictionary, the key is absent or its value is not a string.
    String stringForKey(const std::string& key) const;

private:
    struct Value;
    explicit JSONObject(std::unique_ptr<Value> value);

    std::unique_ptr<Value> _value;
};

} // namespace platform
