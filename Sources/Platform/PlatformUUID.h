#pragma once

#include <string>

#include "Platform/String.h"

namespace platform {

// This machine's stable id in the UUID text form the Mac gives its platform
// UUID: 8-4-4-4-12 upper-case hex digits. Taken from the systemd machine id
// (/etc/machine-id, else /var/lib/dbus/machine-id); nil when neither holds one.
String platformUUID();

// The UUID text form of the machine id file at `path` (32 hex digits and an
// optional line end), or nil when it holds no such id.
String platformUUIDFromFile(const std::string& path);

} // namespace platform
