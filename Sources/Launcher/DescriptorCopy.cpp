/*
 * Files a copy of the game descriptor under its package name. The descriptor is read first for
 * that name, a missing source is logged, and only then is the file itself copied, not its parsed
 * form.
 */
#include "Launcher/DescriptorCopy.h"

#include "Launcher/Descriptor.h"
#include "Launcher/SupportPaths.h"
#include "Logger/Logger.h"
#include "Platform/FileManager.h"

namespace launcher {
namespace {

void recordMissingCopySource(const platform::String& descriptorPath,
                             const platform::String& packageName) {
    if (!descriptorPath) {
        Logger::shared()->logError("No game descriptor \"game.json\" in the bundle");
    } else if (!packageName) {
        // An unreadable descriptor, one that is not JSON and one with an unusable name all end
        // here.
        Logger::shared()->logWarn("Descriptor not copied: no usable \"ApkPackageName\" in {}",
                                  *descriptorPath);
    }
}

} // namespace

void copyDescriptorToSupportFolder(const platform::String& descriptorPath) {
    const std::optional<platform::JSONObject> descriptor = readDescriptor(descriptorPath);
    const std::string supportFolder = supportFolderPathFromFormat();
    const platform::String packageName = packageNameOf(descriptor);
    recordMissingCopySource(descriptorPath, packageName);
    platform::createDirectory(supportFolder, true);
    // A package name implies a descriptor path, since without a path nothing is read; the
    // dereference below relies on this.
    if (packageName) {
        platform::copyItem(*descriptorPath, descriptorCopyPath(supportFolder, *packageName));
    }
}

} // namespace launcher
