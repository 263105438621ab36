/*
 * Checks platform::Bundle against bundle folders built on disk: which Info.plist values it gives,
 * which resources it finds, and how it treats lists that are broken, too deep or too large.
 * makeBundle lays out the folder and returns the executable's path, from which
 * Bundle::forExecutablePath works out the rest. Parametrised cases feed it lists in XML and in
 * binary form. Where a refusal should be logged, a DiagnosticCapture is set up before the bundle
 * is opened, so that a list refused with an entry can be told from one that just lacks the value.
 */
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "DiagnosticCapture.h"
#include "Platform/Bundle.h"
#include "Platform/Path.h"
#include "PlistFixtures.h"
#include "TempFolder.h"

namespace {

// Mixes strings with a number and a flag, so that a lookup can hit a key whose value is no string.
// Text holds a character reference and an entity that the parser has to resolve.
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

// Lets libplist parse the XML and write it out again as a binary list, so both forms hold the same
// values by construction.
std::string binaryForm(const std::string& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // The length is passed because a binary list contains zero bytes. The copy is made before the
    // buffer goes back to libplist, which allocated it.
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
    // An empty text means that no Info.plist is written at all, so it stands for a missing list
    // and not for an empty file.
    if (!infoPlist.empty()) {
        temp.write("My Game.app/Contents/Info.plist", infoPlist);
    }
    return contents + "/MacOS/Game";
}

class BundleInfo : public testing::TestWithParam<bool> {
protected:
    // False gives the XML text, true its binary form. Each call builds a new string.
    std::string info() const { return GetParam() ? binaryForm(xmlInfo) : xmlInfo; }
};

TEST_P(BundleInfo, ReadsStringValuesOnly) {
    TempFolder temp;
    // Confirms that the list really has the form the parameter names; otherwise both runs could
    // read the same form unnoticed.
    ASSERT_EQ(plist_is_binary(info().data(), static_cast<uint32_t>(info().size())) != 0,
              GetParam());
    const auto bundle = platform::Bundle::forExecutablePath(makeBundle(temp, info()));

    EXPECT_EQ(bundle.bundlePath(), temp / "My Game.app");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleExecutable"), "Game");
    EXPECT_EQ(bundle.infoDictionaryValue("CFBundleShortVersionString"), "1.2.3");
    EXPECT_EQ(bundle.infoDictionaryValue("Empty"), "");
    // The reference &#233; comes back as the UTF-8 bytes C3 A9, and &amp; as a plain ampersand.
    EXPECT_EQ(bundle.infoDictionaryValue("Text"), "caf\xC3\xA9 & more");
    // A number or a flag is not turned into text: it gives nil, just like a missing key. The key
    // Empty above differs, as its value exists and is empty.
    EXPECT_EQ(bundle.infoDictionaryValue("Number"), std::nullopt);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Flag"), std::nullopt);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Missing"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(XmlAndBinary, BundleInfo, testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });

TEST(Bundle, MissingOrBrokenInfoPlistGivesNoValues) {
    // The inputs are no file, a file that is no list, and a well-formed list whose root is an
    // array and so has no keys.
    for (const std::string& info :
         {std::string(), std::string("not a plist"), std::string("<plist><array/></plist>")}) {
        TempFolder temp;
        const auto bundle = platform::Bundle::forExecutablePath(makeBundle(temp, info));
        EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleExecutable"), std::nullopt) << info;
    }
}

struct NestedCase {
    std::string name;
    std::string infoPlist;
    // Whether the executable's name is expected to come back.
    bool read;
    bool logged; // as nested too deeply

    // gtest prints the parameter when a case fails; the name alone keeps lists of up to 200000
    // levels out of the output.
    friend std::ostream& operator<<(std::ostream& out, const NestedCase& c) {
        return out << c.name;
    }
};

class NestedInfo : public testing::TestWithParam<NestedCase> {};

// A list nested deeper than the limit gives no keys, however deep: libplist
// never sees it. One at the limit is read.
TEST_P(NestedInfo, GivesKeysOnlyWithinTheDepthLimit) {
    TempFolder temp;
    const std::string executable = makeBundle(temp, GetParam().infoPlist);
    palvorin::test::DiagnosticCapture systemLog;

    const auto bundle = platform::Bundle::forExecutablePath(executable);

    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleExecutable"),
              GetParam().read ? std::optional<std::string>("Game") : std::nullopt);
    // The slash binds tighter than the plus, so the full path is joined first and then placed
    // between the quotes. The closing line end makes the entry match to the end of its line.
    const std::string entry = "Not read: \"" + temp / "My Game.app/Contents/Info.plist" +
                              "\" nests deeper than 128 levels\n";
    EXPECT_EQ(systemLog.text().find(entry) != std::string::npos, GetParam().logged)
        << systemLog.text();
}

using palvorin::test::nestedBinaryInfoPlist;
using palvorin::test::nestedXmlInfoPlist;

// Arrays that each hold the next one twice, below the dictionary.
std::string sharedContainerInfoPlist() {
    palvorin::test::BinaryPlist list;
    // The pair gives object numbers: the key is object 1, the string added next, and the value is
    // object 2, the first array of the loop.
    list.dictionary({{1, 2}});
    list.string("CFBundleExecutable");
    // Each array names its successor twice, so 40 of them offer 2^40 ways down to the empty array
    // at the end, while the nesting stays far below 128 levels. Code that walked each way
    // separately would not finish in useful time. The value is an array and no string, so the case
    // expects neither a name nor a depth entry.
    for (std::size_t i = 0; i < 40; ++i)
        list.array({list.nextObject() + 1, list.nextObject() + 1});
    list.array({});
    return list.bytes();
}

// Elements inside markup that holds none, past the depth limit.
std::string hiddenElementsInfoPlist(const std::string& open, const std::string& close) {
    std::string arrays;
    for (int i = 0; i < 200000; ++i)
        arrays += "<array>";
    // The markup goes in front of a shallow list. A depth check that counted tags without skipping
    // comments and processing instructions would see 200000 open arrays and refuse a list that
    // ought to be read.
    return nestedXmlInfoPlist("Game", 1).insert(0, open + arrays + close);
}

// The boundary lies between 127 and 128 nested levels although the entry speaks of 128, because
// the dictionary around them is a level too: 127 + 1 = 128 is still read, 128 + 1 = 129 is not.
INSTANTIATE_TEST_SUITE_P(
    Table, NestedInfo,
    testing::Values(
        NestedCase{"XmlAtTheLimit", nestedXmlInfoPlist("Game", 127), true, false},
        NestedCase{"XmlOneLevelOver", nestedXmlInfoPlist("Game", 128), false, true},
        NestedCase{"XmlVeryDeep", nestedXmlInfoPlist("Game", 200000), false, true},
        NestedCase{"BinaryAtTheLimit", nestedBinaryInfoPlist("Game", 127), true, false},
        NestedCase{"BinaryOneLevelOver", nestedBinaryInfoPlist("Game", 128), false, true},
        NestedCase{"BinaryVeryDeep", nestedBinaryInfoPlist("Game", 100000), false, true},
        NestedCase{"BinarySharedContainers", sharedContainerInfoPlist(), false, false},
        NestedCase{"XmlComment", hiddenElementsInfoPlist("<!--", "-->"), true, false},
        NestedCase{"XmlProcessingInstruction", hiddenElementsInfoPlist("<?x ", "?>"), true, false}),
    [](const auto& info) { return info.param.name; });

TEST(Bundle, InfoPlistOverTheSizeLimitGivesNoValues) {
    TempFolder temp;
    const std::string executable = makeBundle(temp, xmlInfo);
    const std::string info = temp / "My Game.app/Contents/Info.plist";
    // Growing the file appends zero bytes and leaves the good XML at its start. One byte over the
    // limit is enough for the refusal.
    std::filesystem::resize_file(info, platform::infoPlistByteLimit + 1);
    palvorin::test::DiagnosticCapture systemLog;

    const auto bundle = platform::Bundle::forExecutablePath(executable);

    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleExecutable"), std::nullopt);
    // The number is written out here, so a change of platform::infoPlistByteLimit has to be
    // repeated in this text.
    EXPECT_NE(systemLog.text().find("Not read: \"" + info + "\" is larger than 4194304 bytes"),
              std::string::npos)
        << systemLog.text();
}

TEST(Bundle, FindsResourcesThatExist) {
    TempFolder temp;
    const auto bundle = platform::Bundle::forExecutablePath(makeBundle(temp, xmlInfo));
    // The file is written after the bundle was made and is still found, so resources have to be
    // looked up on disk at the time of the call.
    const std::string descriptor = temp.write("My Game.app/Contents/Resources/game.json", "{}");

    EXPECT_EQ(bundle.urlForResource("game", "json"), descriptor);
    EXPECT_EQ(bundle.urlForResource("game", "txt"), std::nullopt);
    EXPECT_EQ(bundle.urlForResource("other", "json"), std::nullopt);
}

TEST(Bundle, ExecutableOutsideTheLayoutHasNoInfoNorResources) {
    TempFolder temp;
    const std::string executable = temp.write("bin/launcher", "");
    // These files lie where a lookup that merely went by the executable's folder would find them:
    // the list beside it, the resource beside it and in a sibling Resources folder. None may be
    // used, since the path lacks the Contents/MacOS part.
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
    // glibc takes this name from the last part of argv[0], which gives a value to compare with
    // that does not come from Bundle.
    EXPECT_EQ(platform::lastPathComponent(bundle.executablePath()), program_invocation_short_name);
    // Comparing addresses shows that repeated calls give the same object.
    EXPECT_EQ(&bundle, &platform::Bundle::mainBundle());
}

} // namespace
