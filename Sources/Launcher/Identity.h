#pragma once

#include <cstddef>
#include <string>

#include "Platform/String.h"

namespace launcher {

// The most bytes an identity file may hold; a larger one cannot be read. Real
// ids are a few dozen bytes, and every JSON line of the log service carries
// both.
inline constexpr std::size_t identityFileByteLimit = 64 * 1024;

// The installation id: the text of "installid.dat" in the support folder,
// unchanged; "UNDEFINED" when nothing exists there; nil when it exists but
// cannot be read as UTF-8 text or holds more than identityFileByteLimit bytes.
platform::String getInstallationId();

// The hardware id: the text of "hwid.dat" as for the installation id; without
// that file, the platform UUID without its dashes, or nil when the platform
// UUID cannot be read.
platform::String getHardwareId();

// The bundle's short version string followed by ".0".
std::string getVersion();

// The version for a short version string: "0.0.0" stands in for a missing or
// empty one or one that contains "VERSION"; then ".0" follows.
std::string versionFromShortVersionString(const platform::String& shortVersion);

} // namespace launcher
