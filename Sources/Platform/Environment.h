#pragma once

#include <string>
#include <vector>

namespace platform {

// This process's environment: its "NAME=value" entries, in order.
std::vector<std::string> processEnvironment();

} // namespace platform
