/*
 * Reads the game descriptor and derives from it where its copy goes. The parsed object from
 * readDescriptor feeds packageNameOf, and the checked name feeds descriptorCopyPath. A failure at
 * either of the first two steps travels on as nullopt.
 */
#include "Launcher/Descriptor.h"

#include <string_view>

#include "Platform/FileReading.h"
#include "Platform/Path.h"

namespace launcher {

std::optional<platform::JSONObject> readDescriptor(const platform::String& descriptorPath) {
    if (!descriptorPath) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes =
        platform::dataWithContentsOfFile(*descriptorPath, descriptorByteLimit);
    if (!bytes) {
        return std::nullopt;
    }
    return platform::JSONObject::fromData(*bytes);
}

bool isPlainFileName(const std::string& name) {
    // A zero byte would end the path early and name another file.
    return !name.empty() && name.find_first_of(std::string_view("/\0", 2)) == std::string::npos &&
           name != "." && name != "..";
}

platform::String packageNameOf(const std::optional<platform::JSONObject>& descriptor) {
    if (!descriptor) {
        return std::nullopt;
    }
    platform::String name = descriptor->stringForKey("ApkPackageName");
    // The name comes from the descriptor's content and becomes part of a path, so "../x" must stop
    // here; descriptorCopyPath does no check.
    if (!name || !isPlainFileName(*name)) {
        return std::nullopt;
    }
    return name;
}

std::string descriptorCopyPath(const std::string& supportFolder, const std::string& packageName) {
    return platform::appendingPathComponent(supportFolder, packageName) + ".json";
}

} // namespace launcher
