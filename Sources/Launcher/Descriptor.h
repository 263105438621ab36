#pragma once

#include <optional>
#include <string>

#include "Platform/Json.h"
#include "Platform/String.h"

namespace launcher {

// The game descriptor's JSON, or none when there is no descriptor or it
// cannot be read or is not a JSON object or array.
std::optional<platform::JSONObject> readDescriptor(const platform::String& descriptorPath);

// Whether `name` can name a file of the support folder: not empty, no "/" and
// no zero byte, neither "." nor "..".
bool isPlainFileName(const std::string& name);

// The descriptor's "ApkPackageName" when it is a string and a plain file name.
platform::String packageNameOf(const std::optional<platform::JSONObject>& descriptor);

// Where the descriptor of the package is copied: "<supportFolder>/<package>.json".
std::string descriptorCopyPath(const std::string& supportFolder, const std::string& packageName);

} // namespace launcher
