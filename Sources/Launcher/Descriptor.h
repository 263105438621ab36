#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/Json.h"
#include "Platform/String.h"

namespace launcher {

// The most bytes a game descriptor may hold; a larger one cannot be read.
// Real ones hold a few hundred.
inline constexpr std::size_t descriptorByteLimit = 4 * 1024 * 1024;

// The game descriptor's JSON, or none when there is no descriptor or it
// cannot be read, holds more than descriptorByteLimit bytes or is not a JSON
// object or array.
std::optional<platform::JSONObject> readDescriptor(const platform::String& descriptorPath);

// Whether `name` can name a file of the support folder: not empty, no "/" and
// no zero byte, neither "." nor "..".
bool isPlainFileName(const std::string& name);

// The descriptor's "ApkPackageName" when it is a string and a plain file name.
platform::String packageNameOf(const std::optional<platform::JSONObject>& descriptor);

// Where the descriptor of the package is copied: "<supportFolder>/<package>.json".
std::string descriptorCopyPath(const std::string& supportFolder, const std::string& packageName);

} // namespace launcher
