/*
 * Gathers the values that identify this launcher in its log records: two ids, looked up first in
 * support folder files, and a version made from the bundle's. A missing id file leads to a
 * substitute, while an unreadable one gives nil.
 */
#include "Launcher/Identity.h"

#include <algorithm>

#include "Launcher/SupportPaths.h"
#include "Platform/Bundle.h"
#include "Platform/FileManager.h"
#include "Platform/FileReading.h"
#include "Platform/PlatformUUID.h"

namespace launcher {
namespace {

platform::String withoutDashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

} // namespace

platform::String getInstallationId() {
    const std::string path = supportFilePath("installid.dat");
    if (!platform::fileExists(path)) {
        return "UNDEFINED";
    }
    return platform::stringWithContentsOfFile(path, identityFileByteLimit);
}

platform::String getHardwareId() {
    const std::string path = supportFilePath("hwid.dat");
    // An existing file decides the result even when it cannot be read; the platform UUID is used
    // only when no file is there.
    if (platform::fileExists(path)) {
        return platform::stringWithContentsOfFile(path, identityFileByteLimit);
    }
    const platform::String uuid = platform::platformUUID();
    if (!uuid) {
        return std::nullopt;
    }
    return withoutDashes(*uuid);
}

std::string getVersion() {
    return versionFromShortVersionString(
        platform::Bundle::mainBundle().infoDictionaryValue("CFBundleShortVersionString"));
}

std::string versionFromShortVersionString(const platform::String& shortVersion) {
    std::string version;
    if (!shortVersion || shortVersion->empty() ||
        shortVersion->find("VERSION") != std::string::npos) {
        version.append("0.0.0");
    } else {
        version.append(*shortVersion);
    }
    version.append(".0");
    return version;
}

} // namespace launcher
