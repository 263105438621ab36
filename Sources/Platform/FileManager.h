#pragma once

#include <optional>
#include <string>

#include "Platform/Error.h"

namespace platform {

// Creates the folder at `path` and, when `withIntermediates` is set, each of
// its missing parents (mode 0777 less the umask). A folder that exists already
// is success. Returns the error when the folder does not exist afterwards,
// for example when a plain file stands at the path or at one of its parents.
std::optional<Error> createDirectory(const std::string& path, bool withIntermediates);

// Whether anything, file or folder, exists at `path` (symbolic links followed).
bool fileExists(const std::string& path);

// Whether a folder exists at `path` (symbolic links followed).
bool isDirectory(const std::string& path);

// Copies the regular file at `source` to `destination`, never replacing
// anything that exists there, even when several copies to the same name run
// at once: the content is written under a temporary name in the destination's
// folder and only then given its final name, so the final name never shows a
// partial file. Returns the error when no copy was made.
std::optional<Error> copyItem(const std::string& source, const std::string& destination);

} // namespace platform
