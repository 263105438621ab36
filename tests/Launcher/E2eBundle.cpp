/*
 * Builds a game's .app folder on disk and turns string maps into property lists with libplist. The
 * constructor makes the folders and copies the launcher in; the write methods then fill in the
 * files beside it, replacing earlier content.
 */
#include "E2eBundle.h"

#include "E2eFiles.h"

#include <memory>

#include <plist/plist.h>

namespace palvorin::e2e {

std::string makeInfoPlist(const InfoKeys& keys, PlistFormat format) {
    std::unique_ptr<void, decltype(&plist_free)> dict(plist_new_dict(), &plist_free);
    for (const auto& [key, value] : keys)
        plist_dict_set_item(dict.get(), key.c_str(), plist_new_string(value.c_str()));
    // libplist allocates this buffer and sets its length. The copy goes by length because binary
    // output can contain zero bytes.
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::Xml) {
        plist_to_xml(dict.get(), &bytes, &length);
        std::string text(bytes, length);
        plist_to_xml_free(bytes);
        return text;
    }
    plist_to_bin(dict.get(), &bytes, &length);
    std::string text(bytes, length);
    plist_to_bin_free(bytes);
    return text;
}

GameBundle::GameBundle(const fs::path& folder, const std::string& name,
                       const std::string& executableName, const fs::path& launcher)
    : root(folder / (name + ".app")), executableName(executableName) {
    fs::create_directories(executable().parent_path());
    fs::create_directories(descriptor().parent_path());
    // Throws if the target exists, so a bundle cannot be laid out twice in one place.
    fs::copy_file(launcher, executable());
}

void GameBundle::writeInfo(const InfoKeys& keys, PlistFormat format) const {
    writeFile(infoPlist(), makeInfoPlist(keys, format));
}

void GameBundle::writeDescriptor(std::string_view bytes) const {
    writeFile(descriptor(), bytes);
}

} // namespace palvorin::e2e
