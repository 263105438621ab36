#include "Platform/Json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

using namespace std::string_view_literals;

// How a JSON text is encoded: UTF-8, UTF-16 or UTF-32 in either byte order,
// perhaps after a byte order mark.
struct Encoding {
    std::size_t unitSize;
    bool bigEndian;
    std::size_t markSize;
};

constexpr Encoding utf8{1, true, 0};

// UTF-32's marks first: the little-endian one begins with UTF-16's.
constexpr std::array<std::pair<std::string_view, Encoding>, 4> byteOrderMarks{{
    {"\x00\x00\xFE\xFF"sv, {4, true, 4}},
    {"\xFF\xFE\x00\x00"sv, {4, false, 4}},
    {"\xFE\xFF"sv, {2, true, 2}},
    {"\xFF\xFE"sv, {2, false, 2}},
}};

// Without a mark, the zero bytes among the first four tell the encoding, as
// RFC 8259 and 4627 describe: a JSON text begins with two ASCII characters.
// A UTF-8 mark is left to nlohmann-json, which skips it.
Encoding encodingOf(std::string_view bytes) {
    for (const auto& [mark, encoding] : byteOrderMarks) {
        if (bytes.starts_with(mark)) {
            return encoding;
        }
    }
    if (bytes.size() < 4) {
        return utf8;
    }
    unsigned zeros = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        zeros = (zeros << 1) | (bytes[i] == '\0' ? 1u : 0u);
    }
    switch (zeros) {
    case 0b1110:
        return {4, true, 0};
    case 0b0111:
        return {4, false, 0};
    case 0b1010:
        return {2, true, 0};
    case 0b0101:
        return {2, false, 0};
    default:
        return utf8;
    }
}

template <typename Unit>
std::optional<std::basic_string<Unit>> unitsOf(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % sizeof(Unit) != 0) {
        return std::nullopt;
    }
    std::basic_string<Unit> text(bytes.size() / sizeof(Unit), Unit{});
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t value = 0;
        for (std::size_t k = 0; k < sizeof(Unit); ++k) {
            const std::size_t at = i * sizeof(Unit) + (bigEndian ? k : sizeof(Unit) - 1 - k);
            value = (value << 8) | static_cast<unsigned char>(bytes[at]);
        }
        text[i] = static_cast<Unit>(value);
    }
    return text;
}

// nlohmann-json does not check the units it converts (it pairs any unit from
// U+D800 to U+DFFF with the next one): only well-formed text goes to it.
bool isWellFormed(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (++i == text.size() || text[i] < 0xDC00 || text[i] > 0xDFFF) {
                return false;
            }
        }
    }
    return true;
}

bool isWellFormed(const std::u32string& text) {
    for (const char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
    }
    return true;
}

// nlohmann-json takes a zero unit for the end of the text, but one can stand
// in a JSON text only escaped: a text that holds one is no JSON.
template <typename Text> nlohmann::json parseWhole(const Text& text) {
    if (text.find(typename Text::value_type{}) != Text::npos) {
        return nlohmann::json::value_t::discarded;
    }
    return nlohmann::json::parse(text, nullptr, false);
}

template <typename Unit> nlohmann::json parseUnits(std::string_view bytes, bool bigEndian) {
    const std::optional<std::basic_string<Unit>> text = unitsOf<Unit>(bytes, bigEndian);
    if (!text || !isWellFormed(*text)) {
        return nlohmann::json::value_t::discarded;
    }
    return parseWhole(*text);
}

nlohmann::json parseInItsEncoding(const std::string& bytes) {
    const Encoding encoding = encodingOf(bytes);
    const std::string_view text = std::string_view(bytes).substr(encoding.markSize);
    switch (encoding.unitSize) {
    case 2:
        return parseUnits<char16_t>(text, encoding.bigEndian);
    case 4:
        return parseUnits<char32_t>(text, encoding.bigEndian);
    default:
        return parseWhole(bytes);
    }
}

} // namespace

struct JSONObject::Value {
    nlohmann::json json;
};

std::optional<JSONObject> JSONObject::fromData(const std::string& bytes) {
    nlohmann::json parsed = parseInItsEncoding(bytes);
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
