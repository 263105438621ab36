#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Cpp {

// The identity values of a running launcher, in the order of their keys.
enum class MdcParameter : std::uint8_t {
    Undefined = 0,
    EmulatorId = 1,
    InstallationId = 2,
    Version = 3,
    Process = 4,
};

// Key text of each identity value in log4cplus's mapped diagnostic context.
extern const std::map<MdcParameter, std::string> mdcParameterKeys;

} // namespace Cpp
