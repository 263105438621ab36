/*
 * Checks the depth scan that sorts property list bytes into fitting a limit, nesting too deep, or
 * not walkable at all. One test body serves two tables, one of XML text and one of binary lists,
 * and the small builders between them make the inputs. Malformed rows mostly use the roomy limit
 * of 128, so that their verdict comes from the damage and not from the depth.
 */
#include <cstddef>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/PlistNesting.h"
#include "PlistFixtures.h"

namespace {

using palvorin::test::BinaryPlist;
using palvorin::test::nestedBinaryInfoPlist;
using palvorin::test::nestedXmlInfoPlist;
using platform::PlistNesting;

// The name serves twice: the generators at the end of the tables make it the test's suffix, and
// the operator prints it in place of the bytes. It must therefore be unique within a table and
// hold only characters allowed in a test name.
struct NestingCase {
    std::string name;
    std::string bytes;
    std::size_t maxDepth;
    PlistNesting nesting;

    friend std::ostream& operator<<(std::ostream& out, const NestingCase& c) {
        return out << c.name;
    }
};

class Nesting : public testing::TestWithParam<NestingCase> {};

TEST_P(Nesting, IsFoundWithoutLibplist) {
    EXPECT_EQ(platform::plistNesting(GetParam().bytes, GetParam().maxDepth), GetParam().nesting);
}

// The plist element itself adds no level, so a limit in the table counts from the body's outermost
// element.
std::string xml(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// The dict is level 1, the array level 2 and the string level 3. The self-closing true element
// adds nothing, so a limit of 3 fits and a limit of 2 is too deep.
const std::string threeLevels = "<dict><key>a</key><array><string>x</string><true/></array></dict>";

// Markup inside comments, CDATA sections and processing instructions must not count, or the row
// with a limit of 1 would be too deep. An angle bracket or "/>" inside a quoted attribute makes
// the text unwalkable, whereas the quoted slash just before the end of the plist tag must not be
// taken for a self-closing tag. Empty input has no levels and fits.
INSTANTIATE_TEST_SUITE_P(
    Xml, Nesting,
    testing::Values(
        NestingCase{"AtTheLimit", xml(threeLevels), 3, PlistNesting::Fits},
        NestingCase{"OneLevelOver", xml(threeLevels), 2, PlistNesting::TooDeep},
        NestingCase{"EmptyElementsAddNoLevel", xml("<array><array/><dict/></array>"), 1,
                    PlistNesting::Fits},
        NestingCase{"InfoPlistAtTheLimit", nestedXmlInfoPlist("Game", 127), 128,
                    PlistNesting::Fits},
        NestingCase{"InfoPlistOneLevelOver", nestedXmlInfoPlist("Game", 128), 128,
                    PlistNesting::TooDeep},
        NestingCase{"MarkupThatHoldsNoElements",
                    xml("<!-- <array><array> --><string><![CDATA[<array><array>]]></string>"
                        "<?pi <array><array>?>"),
                    1, PlistNesting::Fits},
        NestingCase{"DoctypeAndQuotedAttributes",
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">"
                    "<plist version=\"1.0\" a='\"/'><string>x</string></plist>",
                    1, PlistNesting::Fits},
        NestingCase{"EndTagThatClosesNothing", "</array></array>" + xml("<array/>"), 128,
                    PlistNesting::Unwalkable},
        NestingCase{"EndTagOfAnotherElement", xml("<array></dict>"), 128, PlistNesting::Unwalkable},
        NestingCase{"UnclosedElement", xml("<array>"), 128, PlistNesting::Unwalkable},
        NestingCase{"AngleBracketInATag", xml("<array x=\"<array>\"></array>"), 128,
                    PlistNesting::Unwalkable},
        NestingCase{"QuotedEndOfTag", xml("<array x=\"/>\"></array>"), 128,
                    PlistNesting::Unwalkable},
        NestingCase{"UnclosedComment", xml("<!-- <array>"), 128, PlistNesting::Unwalkable},
        NestingCase{"UnclosedTag", "<plist", 128, PlistNesting::Unwalkable},
        NestingCase{"Empty", "", 128, PlistNesting::Fits}),
    [](const auto& info) { return info.param.name; });

// Object 0 is an array whose one item is object 0 again, so following references never reaches an
// end.
std::string selfContaining() {
    BinaryPlist list;
    list.array({0});
    return list.bytes();
}

// Each array holds the next one twice: libplist would build 2^40 arrays.
std::string sharedContainers() {
    // Array i refers to array i + 1 twice, and the empty array is number 40. That is 41 levels,
    // well under the limit of 128, so the expected verdict can only come from the number of
    // repeated visits.
    BinaryPlist list;
    for (std::size_t i = 0; i < 40; ++i)
        list.array({i + 1, i + 1});
    list.array({});
    return list.bytes();
}

// Arrays that share one string are as many steps as their references.
std::string sharedString() {
    // The longest way down is object 0, then object 1, then the string at number 2, which makes
    // three levels. Reaching the string five times must not make the list unwalkable.
    BinaryPlist list;
    list.array({1, 2, 2});
    list.array({2, 2, 2});
    list.string("shared");
    return list.bytes();
}

// The position counts back from the end, with 1 as the last byte, so it must lie between 1 and the
// list's size. In the 32-byte trailer, 9 hits the low byte of the top object's number, 25 the
// reference size and 3 a high byte of the offset table's position.
std::string withTrailerByte(std::string list, std::size_t fromEnd, char value) {
    list[list.size() - fromEnd] = value;
    return list;
}

// The list holds one object, number 0, so a reference to 7 points at nothing.
std::string outOfRangeReference() {
    BinaryPlist list;
    list.array({7});
    return list.bytes();
}

// A count of 300 does not fit into the four bits of the marker byte, so the reader has to take it
// from the integer that follows. The items all refer to the one string, which gives two levels.
std::string longArray() {
    BinaryPlist list;
    list.array(std::vector<std::size_t>(300, 1));
    list.string("item");
    return list.bytes();
}

// The very deep row must come back as too deep without the scan running out of stack. A bare
// header has no room for a trailer and is unwalkable.
INSTANTIATE_TEST_SUITE_P(
    Binary, Nesting,
    testing::Values(
        NestingCase{"InfoPlistAtTheLimit", nestedBinaryInfoPlist("Game", 127), 128,
                    PlistNesting::Fits},
        NestingCase{"InfoPlistOneLevelOver", nestedBinaryInfoPlist("Game", 128), 128,
                    PlistNesting::TooDeep},
        NestingCase{"VeryDeep", nestedBinaryInfoPlist("Game", 100000), 128, PlistNesting::TooDeep},
        NestingCase{"SelfContaining", selfContaining(), 128, PlistNesting::Unwalkable},
        NestingCase{"SharedContainers", sharedContainers(), 128, PlistNesting::Unwalkable},
        NestingCase{"SharedString", sharedString(), 3, PlistNesting::Fits},
        NestingCase{"CountAfterTheMarker", longArray(), 2, PlistNesting::Fits},
        NestingCase{"ReferenceOutOfRange", outOfRangeReference(), 128, PlistNesting::Unwalkable},
        NestingCase{"TopObjectOutOfRange", withTrailerByte(selfContaining(), 9, 5), 128,
                    PlistNesting::Unwalkable},
        NestingCase{"NoReferenceSize", withTrailerByte(sharedString(), 25, 0), 128,
                    PlistNesting::Unwalkable},
        NestingCase{"OffsetTablePastTheEnd", withTrailerByte(sharedString(), 3, 0x7F), 128,
                    PlistNesting::Unwalkable},
        NestingCase{"TooShort", "bplist00", 128, PlistNesting::Unwalkable}),
    [](const auto& info) { return info.param.name; });

} // namespace
