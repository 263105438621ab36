#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "Platform/Bundle.h"
#include "Platform/Path.h"
#include "TempFolder.h"

namespace {

const std::string xmlInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleExecutable</key><string>Game</string>
  <key>CFBundleShortVersionString</key><string>1.2.3</string>
  <key>Empty</key><string></string>
  <key>Number</key><integer>7</integer>
  <key>Flag</key><true/>
  <key>Text</key><string>caf&#233; &amp; more</string>
</dict>
</plist>
)";

std::string binaryForm(const std::string& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return binary;
}

// Lays out NAME.app with the given Info.plist bytes and returns the
// executable's path inside it.
std::string makeBundle(const TempFolder& temp, const std::string& infoPlist) {
    const std::string contents = temp / "My Game.app/Contents";
    temp.write("My Game.app/Contents/MacOS/Game", "");
    if (!infoPlist.empty()) {
        temp.write("My Game.app/Contents/Info.plist", infoPlist);
    }
    return contents + "/MacOS/Game";
}

class BundleInfo : public testing::TestWithParam<bool> {
protected:
    std::string info() const { return GetParam() ? binaryForm(xmlInfo) : xmlInfo; }
};

TEST_P(BundleInfo, ReadsStringValuesOnly) {
    TempFolder temp;
    ASSERT_EQ(plist_is_binary(info().data(), static_cast<uint32_t>(info().size())) != 0,
              GetParam());
    const auto bundle = platform::Bundle::forExecutablePath(makeBundle(temp, info()));

    EXPECT_EQ(bundle.bundlePath(), temp / "My Game.app");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleExecutable"), "Game");
    EXPECT_EQ(bundle.infoDictionaryValue("CFBundleShortVersionString"), "1.2.3");
    EXPECT_EQ(bundle.infoDictionaryValue("Empty"), "");
    EXPECT_EQ(bundle.infoDictionaryValue("Text"), "caf\xC3\xA9 & more");
    EXPECT_EQ(bundle.infoDictionaryValue("Number"), std::nullopt);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Flag"), std::nullopt);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Missing"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(XmlAndBinary, BundleInfo, testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });

TEST(Bundle, MissingOrBrokenInfoPlistGivesNoValues) {
    for (const std::string& info :
         {std::string(), std::string("not a plist"), std::string("<plist><array/></plist>")}) {
        TempFolder temp;
        const auto bundle = platform::Bundle::forExecutablePath(makeBundle(temp, info));
        EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleExecutable"), std::nullopt) << info;
    }
}

TEST(Bundle, FindsResourcesThatExist) {
    TempFolder temp;
    const auto bundle = platform::Bundle::forExecutablePath(makeBundle(temp, xmlInfo));
    const std::string descriptor = temp.write("My Game.app/Contents/Resources/game.json", "{}");

    EXPECT_EQ(bundle.urlForResource("game", "json"), descriptor);
    EXPECT_EQ(bundle.urlForResource("game", "txt"), std::nullopt);
    EXPECT_EQ(bundle.urlForResource("other", "json"), std::nullopt);
}

TEST(Bundle, ExecutableOutsideTheLayoutHasNoInfoNorResources) {
    TempFolder temp;
    const std::string executable = temp.write("bin/launcher", "");
    temp.write("bin/Info.plist", xmlInfo);
    temp.write("bin/game.json", "{}");
    temp.write("Resources/game.json", "{}");

    const auto bundle = platform::Bundle::forExecutablePath(executable);

    EXPECT_EQ(bundle.bundlePath(), "");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleExecutable"), std::nullopt);
    EXPECT_EQ(bundle.urlForResource("game", "json"), std::nullopt);
}

TEST(Bundle, MainBundleIsFoundFromTheRunningExecutable) {
    const auto& bundle = platform::Bundle::mainBundle();
    EXPECT_EQ(platform::lastPathComponent(bundle.executablePath()), program_invocation_short_name);
    EXPECT_EQ(&bundle, &platform::Bundle::mainBundle());
}

} // namespace
