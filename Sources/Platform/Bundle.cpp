/*
 * Finds the application bundle around an executable's path and answers lookups in its Info.plist
 * and Resources folder. forExecutablePath reads the property list once, passing its bytes through
 * a size limit and a nesting check before libplist parses them, and keeps only the string values
 * in a map. Key lookups then touch that map alone, while resource lookups ask the file system on
 * each call. A property list that cannot be used leaves the map empty instead of reporting an
 * error.
 */
#include "Platform/Bundle.h"

#include <cstdlib>
#include <memory>

#include <plist/plist.h>
#include <unistd.h>

#include "Platform/FileManager.h"
#include "Platform/FileReading.h"
#include "Platform/Path.h"
#include "Platform/PlistNesting.h"
#include "Platform/SystemLog.h"

namespace platform {
namespace {

std::string runningExecutablePath() {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return "";
        }
        // readlink cuts a long target without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete: 4096 bytes in a buffer of 4096 leads to another try
        // with 8192.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// NAME.app for an executable at NAME.app/Contents/MacOS/EXECUTABLE, else empty.
std::string bundlePathOf(const std::string& executablePath) {
    // For "/opt/A.app/Contents/MacOS/a" the two steps give "/opt/A.app/Contents/MacOS" and
    // "/opt/A.app/Contents", and the result is "/opt/A.app". Only the two folder names are
    // compared; the top folder may have any name.
    const std::string macOS = deletingLastPathComponent(executablePath);
    const std::string contents = deletingLastPathComponent(macOS);
    if (lastPathComponent(macOS) != "MacOS" || lastPathComponent(contents) != "Contents") {
        return "";
    }
    return deletingLastPathComponent(contents);
}

using PlistPointer = std::unique_ptr<void, decltype(&plist_free)>;

std::map<std::string, std::string> stringsOf(plist_t dictionary) {
    std::map<std::string, std::string> strings;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        // The key is a copy that this loop must free, while the value still belongs to the
        // dictionary and must not be freed. A null key marks the end.
        plist_dict_next_item(dictionary, iterator, &key, &value);
        if (key == nullptr) {
            break;
        }
        if (plist_get_node_type(value) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(value, &text);
            strings.emplace(key, text != nullptr ? text : "");
            std::free(text);
        }
        std::free(key);
    }
    std::free(iterator);
    return strings;
}

// Any result but Fits rejects the property list, but only excessive depth is logged.
bool nestsWithinLimit(const std::string& infoPlistPath, const std::string& bytes) {
    const PlistNesting nesting = plistNesting(bytes, infoPlistDepthLimit);
    if (nesting == PlistNesting::TooDeep) {
        systemLog("Not read: \"{}\" nests deeper than {} levels", infoPlistPath,
                  infoPlistDepthLimit);
    }
    return nesting == PlistNesting::Fits;
}

std::map<std::string, std::string> readInfoStrings(const std::string& infoPlistPath) {
    const std::optional<std::string> bytes =
        dataWithContentsOfFile(infoPlistPath, infoPlistByteLimit);
    // The nesting check works on the raw bytes and has to come before the parse, so that libplist
    // is not handed a file nested beyond the limit.
    if (!bytes || bytes->empty() || !nestsWithinLimit(infoPlistPath, *bytes)) {
        return {};
    }
    plist_t root = nullptr;
    // The cast loses nothing, since the read above gives at most 4194304 bytes. On failure root
    // stays null, which the test below catches.
    plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
    const PlistPointer owner(root, &plist_free);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) {
        return {};
    }
    // The strings are copied out here, before the owner frees the whole tree on return.
    return stringsOf(root);
}

String lookUp(const std::map<std::string, std::string>& strings, const std::string& key) {
    const auto found = strings.find(key);
    if (found == strings.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace

const Bundle& Bundle::mainBundle() {
    // Built once per process, so a later change to Info.plist is not seen through this object.
    static const Bundle main = forExecutablePath(runningExecutablePath());
    return main;
}

Bundle Bundle::forExecutablePath(const std::string& executablePath) {
    Bundle bundle;
    bundle._executablePath = executablePath;
    bundle._bundlePath = bundlePathOf(executablePath);
    if (!bundle._bundlePath.empty()) {
        bundle._infoStrings = readInfoStrings(appendingPathComponent(
            appendingPathComponent(bundle._bundlePath, "Contents"), "Info.plist"));
    }
    return bundle;
}

String Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    return lookUp(_infoStrings, key);
}

String Bundle::infoDictionaryValue(const std::string& key) const {
    return lookUp(_infoStrings, key);
}

String Bundle::urlForResource(const std::string& name, const std::string& extension) const {
    if (_bundlePath.empty()) {
        return std::nullopt;
    }
    const std::string resources =
        appendingPathComponent(appendingPathComponent(_bundlePath, "Contents"), "Resources");
    const std::string path = appendingPathComponent(resources, name + "." + extension);
    // Checked anew on each call; a folder of that name counts as well as a file.
    if (!fileExists(path)) {
        return std::nullopt;
    }
    return path;
}

} // namespace platform
