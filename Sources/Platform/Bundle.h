#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "Platform/String.h"

namespace platform {

// Bounds of an Info.plist, far above any real one (a few KiB, nested a few
// levels): a larger or deeper one counts as unreadable and gives no keys.
inline constexpr std::size_t infoPlistByteLimit = 4 * 1024 * 1024;
inline constexpr std::size_t infoPlistDepthLimit = 128;

// An application bundle laid out as on the Mac:
//   NAME.app/Contents/MacOS/EXECUTABLE
//   NAME.app/Contents/Info.plist        (XML or binary property list)
//   NAME.app/Contents/Resources/        (the bundle's resources)
// An executable outside that layout has a bundle without information
// dictionary and without resources.
class Bundle {
public:
    // The bundle of the running executable (/proc/self/exe).
    static const Bundle& mainBundle();

    // The bundle that holds the executable at `executablePath`.
    static Bundle forExecutablePath(const std::string& executablePath);

    const std::string& executablePath() const { return _executablePath; }

    // The bundle's top folder (NAME.app), or empty outside the bundle layout.
    const std::string& bundlePath() const { return _bundlePath; }

    // The information dictionary's string value for `key`, or nil when the
    // key is absent or its value is not a string. There is no localisation,
    // so this and infoDictionaryValue give the same answer.
    String objectForInfoDictionaryKey(const std::string& key) const;
    String infoDictionaryValue(const std::string& key) const;

    // The path of the resource `name`.`extension`, or nil when nothing exists
    // there.
    String urlForResource(const std::string& name, const std::string& extension) const;

private:
    std::string _executablePath;
    std::string _bundlePath;
    std::map<std::string, std::string> _infoStrings;
};

} // namespace platform
