#pragma once

#include <string>

namespace launcher {

inline constexpr const char* tollwickExecutablePath =
    "/Library/Palvorin/tollwick/Tollwick.app/Contents/MacOS/Tollwick";
inline constexpr const char* tollwickWorkingFolder = "/Library/Palvorin";
inline constexpr const char* shellPath = "/bin/bash";

// The product's per-user support folder, joined from the home folder.
std::string supportFolderPath();

// The same folder as the entry point writes it: "<home>/Library/Application Support/Palvorin".
std::string supportFolderPathFromFormat();

// The support folder's "logs" folder.
std::string logFolderPath();

// A file of the support folder, e.g. "installid.dat".
std::string supportFilePath(const std::string& name);

} // namespace launcher
