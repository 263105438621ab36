/*
 * Maps each identity parameter to the key text under which initLogger files its value; a new
 * enumerator needs an entry here.
 */
#include "Logger/Cpp/MdcParameter.h"

namespace Cpp {

const std::map<MdcParameter, std::string> mdcParameterKeys = {
    {MdcParameter::Undefined, "UNDEFINED"},
    {MdcParameter::EmulatorId, "emulatorId"},
    {MdcParameter::InstallationId, "installationId"},
    {MdcParameter::Version, "version"},
    {MdcParameter::Process, "process"},
};

} // namespace Cpp
