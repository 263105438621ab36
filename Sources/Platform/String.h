#pragma once

#include <optional>
#include <string>

namespace platform {

// A platform text: UTF-8 bytes, or nil. Nil and the empty text are different
// values, so every text that may be missing travels as a String.
using String = std::optional<std::string>;

} // namespace platform
