/*
 * Joins the support folder's paths from the user's home folder. Log and file paths build on
 * supportFolderPath, while supportFolderPathFromFormat spells the same folder out again, so a
 * change of the folder's name has to be made in both.
 */
#include "Launcher/SupportPaths.h"

#include <fmt/format.h>

#include "Platform/HomeDirectory.h"
#include "Platform/Path.h"

namespace launcher {

std::string supportFolderPath() {
    return platform::appendingPathComponent(platform::homeDirectory(),
                                            "Library/Application Support/Palvorin/");
}

std::string supportFolderPathFromFormat() {
    return fmt::format("{}/Library/Application Support/Palvorin", platform::homeDirectory());
}

std::string logFolderPath() {
    return platform::appendingPathComponent(supportFolderPath(), "logs/");
}

std::string supportFilePath(const std::string& name) {
    return platform::appendingPathComponent(supportFolderPath(), name);
}

} // namespace launcher
