#include "Launcher/SetupLogging.h"

#include <optional>

#include <fmt/format.h>

#include "Launcher/Identity.h"
#include "Launcher/SupportPaths.h"
#include "Logger/Logger.h"
#include "Platform/Bundle.h"
#include "Platform/FileManager.h"
#include "Platform/Path.h"
#include "Platform/SystemLog.h"

namespace launcher {

std::string logFileBaseName(const platform::String& processName) {
    if (processName) {
        return *processName;
    }
    const std::string executable =
        platform::lastPathComponent(platform::Bundle::mainBundle().executablePath());
    return executable.empty() ? "launcher" : executable;
}

void setupLogging() {
    const std::string logFolder = logFolderPath();
    if (const std::optional<platform::Error> error = platform::createDirectory(logFolder, true)) {
        platform::systemLog("Cannot set stderr to \"{}\": error - {}", logFolder,
                            error->description());
        return;
    }
    const platform::String process =
        platform::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleExecutable");
    Logger::shared()->setProcess(process);
    // Each setter is reached through a fresh shared() before its value is read.
    Logger::shared()->setEulatorId(getHardwareId());
    Logger::shared()->setInstallationId(getInstallationId());
    Logger::shared()->setVersion(getVersion());
    const std::string logFile =
        fmt::format("{}/{}.{}", logFolderPath(), logFileBaseName(process), "log");
    Logger::shared()->initLogger(logFile);
}

} // namespace launcher
