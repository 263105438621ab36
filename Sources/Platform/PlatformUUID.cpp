/*
 * Derives a UUID in upper case from a machine id file, taking the first of two known places that
 * holds exactly 32 hexadecimal digits.
 */
#include "Platform/PlatformUUID.h"

#include <cctype>
#include <optional>

#include "Platform/FileReading.h"

namespace platform {
namespace {

bool isMachineId(const std::string& text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string uuidForm(const std::string& hex) {
    std::string uuid;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        // The positions count input digits, not output characters, and give groups of 8, 4, 4, 4
        // and 12.
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            uuid.push_back('-');
        }
        uuid.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i]))));
    }
    return uuid;
}

} // namespace

String platformUUIDFromFile(const std::string& path) {
    std::optional<std::string> text = dataWithContentsOfFile(path);
    if (!text) {
        return std::nullopt;
    }
    // Only one newline is dropped; a second one, or other white space, makes the length 33 or more
    // and the id is refused.
    if (!text->empty() && text->back() == '\n') {
        text->pop_back();
    }
    if (!isMachineId(*text)) {
        return std::nullopt;
    }
    return uuidForm(*text);
}

String platformUUID() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        // A file with a malformed id is passed over just like one that cannot be read.
        if (String uuid = platformUUIDFromFile(path)) {
            return uuid;
        }
    }
    return std::nullopt;
}

} // namespace platform
