/*
 * Checks how a machine id read from a file becomes an upper-case UUID string, and that this
 * machine's own id has the same form. The table rows are written to a temporary file first, so the
 * file reading is tested along with the formatting. An id that cannot be used gives no value.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Platform/PlatformUUID.h"
#include "TempFolder.h"

namespace {

using platform::String;

struct UUIDCase {
    std::string machineId;
    String uuid;

    friend std::ostream& operator<<(std::ostream& out, const UUIDCase& c) {
        return out << testing::PrintToString(c.machineId);
    }
};

class PlatformUUIDFromFile : public testing::TestWithParam<UUIDCase> {};

TEST_P(PlatformUUIDFromFile, FormatsAMachineId) {
    TempFolder temp;
    EXPECT_EQ(platform::platformUUIDFromFile(temp.write("machine-id", GetParam().machineId)),
              GetParam().uuid);
}

// Accepted input is exactly 32 hex digits of either case, with at most one newline after them. The
// rejected rows have 31 digits, a "g" as the last of 32 characters, or a second newline.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformUUIDFromFile,
    testing::Values(
        UUIDCase{"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"},
        UUIDCase{"00112233445566778899AABBCCDDEEFF", "00112233-4455-6677-8899-AABBCCDDEEFF"},
        UUIDCase{"", std::nullopt}, UUIDCase{"uninitialized\n", std::nullopt},
        UUIDCase{"3d1219c7c4c5404aaa1f6d2a48adfda\n", std::nullopt},
        UUIDCase{"3d1219c7c4c5404aaa1f6d2a48adfdag\n", std::nullopt},
        UUIDCase{"3d1219c7c4c5404aaa1f6d2a48adfda4\n\n", std::nullopt}));

TEST(PlatformUUID, MissingFileGivesNil) {
    TempFolder temp;
    EXPECT_EQ(platform::platformUUIDFromFile(temp / "missing"), std::nullopt);
}

TEST(PlatformUUID, ThisMachineHasOneInUUIDForm) {
    const String uuid = platform::platformUUID();
    if (!uuid) {
        GTEST_SKIP() << "this machine has no machine id";
    }
    EXPECT_TRUE(std::regex_match(*uuid, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")))
        << *uuid;
    // A second call must give the same answer as the first.
    EXPECT_EQ(platform::platformUUID(), uuid);
}

} // namespace
