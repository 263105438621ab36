#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/String.h"

namespace platform {

// The whole content of the regular file at `path`, or none when it cannot be
// opened or is not a regular file (a folder, for instance).
std::optional<std::string> dataWithContentsOfFile(const std::string& path);

// As above, but a file of more than `limit` bytes counts as unreadable too:
// it is never read whole (at most `limit` + 1 bytes of it), and the system
// log names it.
std::optional<std::string> dataWithContentsOfFile(const std::string& path, std::size_t limit);

// The content of the regular file at `path` as text, unchanged, or nil when
// it cannot be read, holds more than `limit` bytes or is not valid UTF-8.
String stringWithContentsOfFile(const std::string& path, std::size_t limit);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). U+0000 is allowed.
bool isValidUtf8(const std::string& bytes);

} // namespace platform
