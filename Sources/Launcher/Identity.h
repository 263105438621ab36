#pragma once

#include <string>

#include "Platform/String.h"

namespace launcher {

// The installation id: the text of "installid.dat" in the support folder,
// unchanged; "UNDEFINED" when nothing exists there; nil when it exists but
// cannot be read as UTF-8 text.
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
