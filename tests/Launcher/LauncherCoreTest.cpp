/*
 * Calls the launcher's functions directly, inside the test process, and compares their results
 * with fixed values. Tables feed the functions that turn one string into another; a printing
 * operator in each row type lets a failure name its input. The identity file cases work on real
 * files instead: their fixture points HOME at a fresh temporary folder before the case and puts
 * the old value back afterwards. Throughout, std::nullopt stands for nil and differs from an empty
 * string.
 */
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Launcher/Descriptor.h"
#include "Launcher/Identity.h"
#include "Launcher/SetupLogging.h"
#include "Launcher/SupportPaths.h"
#include "TempFolder.h"

namespace {

using namespace std::string_literals;
using platform::String;

struct VersionCase {
    String shortVersion;
    std::string version;

    friend std::ostream& operator<<(std::ostream& out, const VersionCase& c) {
        return out << testing::PrintToString(c.shortVersion);
    }
};

class Version : public testing::TestWithParam<VersionCase> {};

TEST_P(Version, AppendsPointZero) {
    EXPECT_EQ(launcher::versionFromShortVersionString(GetParam().shortVersion), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Version,
    testing::Values(VersionCase{"1.2.3", "1.2.3.0"}, VersionCase{"2", "2.0"},
                    VersionCase{"1.2.3.4", "1.2.3.4.0"}, VersionCase{std::nullopt, "0.0.0.0"},
                    VersionCase{"", "0.0.0.0"}, VersionCase{"VERSION", "0.0.0.0"},
                    VersionCase{"1.0-VERSION-x", "0.0.0.0"}, VersionCase{"version", "version.0"},
                    VersionCase{"Version 1", "Version 1.0"}));

struct PackageCase {
    std::string descriptor;
    String packageName;

    friend std::ostream& operator<<(std::ostream& out, const PackageCase& c) {
        return out << c.descriptor;
    }
};

class PackageName : public testing::TestWithParam<PackageCase> {};

TEST_P(PackageName, IsAPlainFileNameString) {
    EXPECT_EQ(launcher::packageNameOf(platform::JSONObject::fromData(GetParam().descriptor)),
              GetParam().packageName);
}

// Of names made of dots, just "." and ".." are refused; "..." is an ordinary file name. The last
// row passes the outcome of a failed parse straight on, so packageNameOf has to cope with that
// too.
INSTANTIATE_TEST_SUITE_P(
    Table, PackageName,
    testing::Values(PackageCase{R"({"ApkPackageName": "com.example.game"})", "com.example.game"},
                    PackageCase{R"({"ApkPackageName": "with blank"})", "with blank"},
                    PackageCase{R"({"ApkPackageName": "..."})", "..."},
                    PackageCase{R"({"ApkPackageName": ""})", std::nullopt},
                    PackageCase{R"({"ApkPackageName": "."})", std::nullopt},
                    PackageCase{R"({"ApkPackageName": ".."})", std::nullopt},
                    PackageCase{R"({"ApkPackageName": "../evil"})", std::nullopt},
                    PackageCase{R"({"ApkPackageName": "a/b"})", std::nullopt},
                    PackageCase{R"({"ApkPackageName": "hwid.dat\u0000"})", std::nullopt},
                    PackageCase{R"({"ApkPackageName": 3})", std::nullopt},
                    PackageCase{R"({"Other": "x"})", std::nullopt},
                    PackageCase{R"(["ApkPackageName"])", std::nullopt},
                    PackageCase{"not json", std::nullopt}));

TEST(DescriptorCopyPath, IsThePackageNameWithJsonInTheSupportFolder) {
    // The doubled slash in the input must come out as one.
    EXPECT_EQ(launcher::descriptorCopyPath("/h//Library/Application Support/Palvorin", "com.x"),
              "/h/Library/Application Support/Palvorin/com.x.json");
}

struct LogFileNameCase {
    String process;
    bool taken; // else the executable's file name stands in

    friend std::ostream& operator<<(std::ostream& out, const LogFileNameCase& c) {
        return out << testing::PrintToString(c.process);
    }
};

class LogFileName : public testing::TestWithParam<LogFileNameCase> {};

// The name part goes into the logging configuration text unchanged, so only a
// plain file name without control characters or "${" is taken.
TEST_P(LogFileName, IsTheProcessNameOnlyWhenItIsAPlainFileName) {
    // On Linux this link leads to the running program, so the expected fallback is the name of the
    // test binary itself.
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").filename();
    // The process name is dereferenced only where taken is true, so a row with std::nullopt must
    // have false there.
    EXPECT_EQ(launcher::logFileBaseName(GetParam().process),
              GetParam().taken ? *GetParam().process : executable);
}

// A dollar sign alone is harmless, so "a=b$c" is taken, while "a${b" is refused even without a
// closing brace. The s suffix keeps the zero byte in "a\0b"; as a plain literal it would end after
// "a" and be a valid name.
INSTANTIATE_TEST_SUITE_P(
    Table, LogFileName,
    testing::Values(LogFileNameCase{"StarHarvest", true}, LogFileNameCase{"Star Harvest", true},
                    LogFileNameCase{"a=b$c", true}, LogFileNameCase{"\u00e9t\u00e9", true},
                    LogFileNameCase{std::nullopt, false}, LogFileNameCase{"", false},
                    LogFileNameCase{".", false}, LogFileNameCase{"..", false},
                    LogFileNameCase{"../../tmp/escaped", false}, LogFileNameCase{"a/b", false},
                    LogFileNameCase{"x\nlog4cplus.appender.LogglyLog.token = INJ", false},
                    LogFileNameCase{"x\r", false}, LogFileNameCase{"a\tb", false},
                    LogFileNameCase{"a\x7f", false}, LogFileNameCase{"a\0b"s, false},
                    LogFileNameCase{"${PALVORIN_LOG_TOKEN}", false},
                    LogFileNameCase{"a${b", false}));

// Identity files in a temporary home folder.
class IdentityFiles : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("HOME")) {
            // Copied into a string before HOME is set, because setenv may invalidate the pointer
            // from getenv. If HOME was unset, savedHome stays empty and TearDown unsets it again.
            savedHome = old;
        }
        setenv("HOME", home.path().c_str(), 1);
    }
    void TearDown() override {
        if (savedHome) {
            setenv("HOME", savedHome->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    void write(const std::string& name, const std::string& content) {
        home.write("Library/Application Support/Palvorin/" + name, content);
    }

    TempFolder home;
    std::optional<std::string> savedHome;
};

TEST_F(IdentityFiles, SupportFolderLiesInTheHomeFolder) {
    EXPECT_EQ(launcher::logFolderPath(), home / "Library/Application Support/Palvorin/logs");
    EXPECT_EQ(launcher::supportFolderPathFromFormat(),
              home / "Library/Application Support/Palvorin");
}

TEST_F(IdentityFiles, InstallationIdIsTheFileTextOrUndefined) {
    // Has to come before the first write, while the file is still missing. Once it exists, even an
    // empty one gives its own text and not "UNDEFINED".
    EXPECT_EQ(launcher::getInstallationId(), "UNDEFINED");
    for (const std::string& text : {""s, "id-1\n"s, " caf\xC3\xA9 "s}) {
        write("installid.dat", text);
        EXPECT_EQ(launcher::getInstallationId(), text);
    }
    // The byte FF occurs nowhere in valid UTF-8, so the file exists but has no readable text.
    write("installid.dat", "\xFF");
    EXPECT_EQ(launcher::getInstallationId(), std::nullopt);
}

TEST_F(IdentityFiles, FolderInPlaceOfAnIdentityFileGivesNil) {
    // Writing a file below this name turns "installid.dat" itself into a folder.
    write("installid.dat/inside", "");
    write("hwid.dat/inside", "");
    EXPECT_EQ(launcher::getInstallationId(), std::nullopt);
    EXPECT_EQ(launcher::getHardwareId(), std::nullopt);
}

TEST_F(IdentityFiles, HardwareIdIsTheFileTextEvenWhenEmpty) {
    write("hwid.dat", "");
    // An empty file still counts as present, so the platform's UUID must not step in.
    EXPECT_EQ(launcher::getHardwareId(), "");
    write("hwid.dat", "HW-1\n");
    EXPECT_EQ(launcher::getHardwareId(), "HW-1\n");
}

// An identity file over 64 KiB is unreadable, as one that is not UTF-8:
// the value is nil, not the fallback.
TEST_F(IdentityFiles, FileOverTheLimitGivesNil) {
    const std::size_t limit = launcher::identityFileByteLimit;
    // The limit itself is still accepted and one byte more is not; the last size is 1 MiB.
    for (const std::size_t size : {limit, limit + 1, std::size_t{1} << 20}) {
        const std::string text(size, 'i');
        const String expected = size <= limit ? String(text) : std::nullopt;
        write("installid.dat", text);
        write("hwid.dat", text);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole text, which may be
        // 1 MiB long.
        EXPECT_TRUE(launcher::getInstallationId() == expected) << size;
        EXPECT_TRUE(launcher::getHardwareId() == expected) << size;
    }
}

TEST_F(IdentityFiles, HardwareIdWithoutFileIsThePlatformUUIDWithoutDashes) {
    const String id = launcher::getHardwareId();
    if (!id) {
        GTEST_SKIP() << "this machine has no machine id";
    }
    // A UUID has 36 characters, and 32 without its four dashes.
    EXPECT_EQ(id->size(), 32u);
    EXPECT_EQ(id->find_first_not_of("0123456789ABCDEF"), std::string::npos) << *id;
}

} // namespace
