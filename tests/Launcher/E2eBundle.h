#pragma once

// A game bundle laid out as on the Mac, whose executable is a copy of the
// built launcher (the launcher finds its bundle from its own path, so a
// symbolic link would not do).

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace palvorin::e2e {

namespace fs = std::filesystem;

enum class PlistFormat { Xml, Binary };

// Information dictionary entries, all strings; a key that is not in the map
// is not in the file.
using InfoKeys = std::map<std::string, std::string>;

// The property list text of a dictionary of strings.
std::string makeInfoPlist(const InfoKeys& keys, PlistFormat format);

class GameBundle {
public:
    // Creates <folder>/<name>.app/Contents/MacOS/<executableName> as a copy of
    // the launcher; no Info.plist and no descriptor yet.
    GameBundle(const fs::path& folder, const std::string& name, const std::string& executableName,
               const fs::path& launcher);

    const fs::path& path() const { return root; }
    fs::path executable() const { return root / "Contents/MacOS" / executableName; }
    fs::path infoPlist() const { return root / "Contents/Info.plist"; }
    fs::path descriptor() const { return root / "Contents/Resources/game.json"; }

    void writeInfo(const InfoKeys& keys, PlistFormat format = PlistFormat::Xml) const;
    void writeDescriptor(std::string_view bytes) const;

private:
    fs::path root;
    std::string executableName;
};

} // namespace palvorin::e2e
