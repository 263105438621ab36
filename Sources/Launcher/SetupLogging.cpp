/*
 * Brings logging up in a fixed order: the folder, the identity values, the log file's path, then
 * the configuration. Until the last step the Logger only stores values, so problems found on the
 * way go to the system log. The file name is chosen from candidates that the configuration text
 * can hold unchanged.
 */
#include "Launcher/SetupLogging.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "Launcher/Descriptor.h"
#include "Launcher/Identity.h"
#include "Launcher/SupportPaths.h"
#include "Logger/Cpp/LoggerConfiguration.h"
#include "Logger/Logger.h"
#include "Platform/Bundle.h"
#include "Platform/FileManager.h"
#include "Platform/Path.h"
#include "Platform/SystemLog.h"

namespace launcher {

namespace {

bool isControlCharacter(char c) {
    // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would count as
    // below 0x20 without the cast.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// What the logging configuration leaves out, because the property text cannot
// take it as it is, is said once in the system log.
void reportUnusableSettings(const std::string& logFile) {
    for (const std::string& variable : Cpp::ignoredSettingVariables()) {
        platform::systemLog("{} ignored: its value does not fit the setting; the build's value "
                            "is used",
                            variable);
    }
    // The whole path is tested, because isPlainLogFileName covers only its last part and the home
    // folder's path may hold such characters too.
    if (!Cpp::fitsPropertyText(logFile)) {
        platform::systemLog(std::string("No log file: the log folder's path holds a line break "
                                        "or \"${\""));
    }
}

} // namespace

bool isPlainLogFileName(const std::string& name) {
    return isPlainFileName(name) && std::none_of(name.begin(), name.end(), isControlCharacter) &&
           name.find("${") == std::string::npos;
}

std::string logFileBaseName(const platform::String& processName) {
    if (processName && isPlainLogFileName(*processName)) {
        return *processName;
    }
    // Reached when the bundle names no process or the name has, for example, a "/" in it.
    const std::string executable =
        platform::lastPathComponent(platform::Bundle::mainBundle().executablePath());
    return isPlainLogFileName(executable) ? executable : "launcher";
}

void setupLogging() {
    const std::string logFolder = logFolderPath();
    // The folder has to exist before the file appender opens its file there.
    if (const std::optional<platform::Error> error = platform::createDirectory(logFolder, true)) {
        platform::systemLog("Cannot set stderr to \"{}\": error - {}", logFolder,
                            error->description());
        return;
    }
    const platform::String process =
        platform::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleExecutable");
    // The identity values must be stored before initLogger, which copies them into the logging
    // context once; a later setter call would not reach the records.
    Logger::shared()->setProcess(process);
    // Each setter is reached through a fresh shared() before its value is read.
    Logger::shared()->setEulatorId(getHardwareId());
    Logger::shared()->setInstallationId(getInstallationId());
    Logger::shared()->setVersion(getVersion());
    const std::string logFile =
        fmt::format("{}/{}.{}", logFolderPath(), logFileBaseName(process), "log");
    reportUnusableSettings(logFile);
    Logger::shared()->initLogger(logFile);
}

} // namespace launcher
