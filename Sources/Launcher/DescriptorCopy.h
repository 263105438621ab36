#pragma once

#include "Platform/String.h"

namespace launcher {

// Copies the game descriptor into the support folder as "<package>.json",
// never over an existing item. Without a descriptor, or without a usable
// "ApkPackageName" in it, no copy is made; both cases are recorded. Failures
// of the folder creation and of the copy are ignored.
void copyDescriptorToSupportFolder(const platform::String& descriptorPath);

} // namespace launcher
