/*
 * Checks how the platform layer creates folders, tests for existence and copies files, using real
 * files in a TempFolder. createDirectory and copyItem return an empty optional on success and an
 * Error otherwise, so has_value() being false means that the call worked. The cases look at the
 * disk as well as at the result, because a refused call must leave what was there untouched. The
 * last case lets several threads copy to the same name at once.
 */
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/FileManager.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(CreateDirectory, MakesMissingParentsAndAcceptsAnExistingFolder) {
    TempFolder temp;
    // Three levels are missing, one with a blank in its name, so a single mkdir would not do.
    const std::string folder = temp / "a/b c/d";
    EXPECT_FALSE(platform::createDirectory(folder, true).has_value());
    EXPECT_TRUE(fs::is_directory(folder));
    // Asking again for a folder that exists is a success, also when the path ends in a slash.
    EXPECT_FALSE(platform::createDirectory(folder + "/", true).has_value());
}

TEST(CreateDirectory, WithoutIntermediatesNeedsTheParent) {
    TempFolder temp;
    // With false, just the last part of the path may be created, so a missing parent surfaces as
    // ENOENT.
    const auto error = platform::createDirectory(temp / "missing/child", false);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), ENOENT);
}

// One plain file put in the way, and the folder then asked for; both paths are relative to the
// temporary folder.
struct BlockedCase {
    std::string plainFile;
    std::string folder;

    friend std::ostream& operator<<(std::ostream& out, const BlockedCase& c) {
        return out << c.plainFile << " for " << c.folder;
    }
};

class CreateDirectoryBlocked : public testing::TestWithParam<BlockedCase> {};

TEST_P(CreateDirectoryBlocked, ReportsAPlainFileInTheWay) {
    TempFolder temp;
    temp.write(GetParam().plainFile, "not a folder");
    const std::string folder = temp / GetParam().folder;

    const auto error = platform::createDirectory(folder, true);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain(), "NSPOSIXErrorDomain");
    // EEXIST is expected at each depth, though mkdir beneath a plain file would itself give
    // ENOTDIR.
    EXPECT_EQ(error->code(), EEXIST);
    // The error names the file that blocks the way and not the folder asked for: a request for
    // Palvorin/logs/deeper reports Palvorin when that is the plain file.
    EXPECT_EQ(error->path(), temp / GetParam().plainFile);
    EXPECT_NE(error->description().find("\"File exists\""), std::string::npos);
    EXPECT_NE(error->description().find(error->path()), std::string::npos);
    EXPECT_EQ(TempFolder::read(temp / GetParam().plainFile), "not a folder");
}

// The file stands at the requested folder itself, one level above it and two levels above it.
INSTANTIATE_TEST_SUITE_P(Table, CreateDirectoryBlocked,
                         testing::Values(BlockedCase{"Palvorin/logs", "Palvorin/logs"},
                                         BlockedCase{"Palvorin", "Palvorin/logs"},
                                         BlockedCase{"Palvorin", "Palvorin/logs/deeper"}));

TEST(Error, DescriptionNamesDomainCodeReasonAndPath) {
    // ENOTDIR has the value 20 on Linux, and the quoted reason is the system's text for it.
    EXPECT_EQ(platform::Error::posix(ENOTDIR, "/x/logs").description(),
              "Error Domain=NSPOSIXErrorDomain Code=20 \"Not a directory\" "
              "UserInfo={NSFilePath=/x/logs}");
}

TEST(FileExists, SeesFilesAndFoldersButNotDanglingLinks) {
    TempFolder temp;
    const std::string file = temp.write("file", "");
    // The target is never created. The check follows links, so a link that leads nowhere counts as
    // missing even though the link itself is there.
    fs::create_symlink(temp / "nowhere", temp / "dangling");
    EXPECT_TRUE(platform::fileExists(file));
    EXPECT_TRUE(platform::fileExists(temp.path()));
    EXPECT_FALSE(platform::fileExists(temp / "missing"));
    EXPECT_FALSE(platform::fileExists(temp / "dangling"));
}

TEST(CopyItem, CopiesContentAndPermissions) {
    TempFolder temp;
    const std::string source = temp.write("source.json", "{\"a\": 1}\n");
    // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so the test
    // notices if the mode is not carried over.
    chmod(source.c_str(), 0640);

    EXPECT_FALSE(platform::copyItem(source, temp / "copy.json").has_value());

    EXPECT_EQ(TempFolder::read(temp / "copy.json"), "{\"a\": 1}\n");
    EXPECT_EQ(fs::status(temp / "copy.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Two entries, the source and its copy, mean that no temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
}

TEST(CopyItem, NeverReplacesAnExistingItem) {
    TempFolder temp;
    const std::string source = temp.write("source", "new");
    temp.write("file", "old");
    fs::create_directory(temp / "folder");
    // A check that follows links would take this name for free, and a plain write would then
    // create the target through the link. The copy has to fail with EEXIST and must not bring
    // "nowhere" into being.
    fs::create_symlink(temp / "nowhere", temp / "dangling");

    for (const char* name : {"file", "folder", "dangling"}) {
        const auto error = platform::copyItem(source, temp / name);
        ASSERT_TRUE(error.has_value()) << name;
        EXPECT_EQ(error->code(), EEXIST) << name;
    }
    EXPECT_EQ(TempFolder::read(temp / "file"), "old");
    EXPECT_TRUE(fs::is_empty(temp / "folder"));
    EXPECT_TRUE(fs::is_symlink(temp / "dangling"));
    EXPECT_FALSE(fs::exists(temp / "nowhere"));
}

TEST(CopyItem, ReportsAMissingSourceOrFolder) {
    TempFolder temp;
    const std::string source = temp.write("source", "x");
    // Three ways to fail: the source is missing, the destination's folder is missing, and the
    // source is a folder.
    EXPECT_TRUE(platform::copyItem(temp / "missing", temp / "copy").has_value());
    EXPECT_TRUE(platform::copyItem(source, temp / "no/such/folder/copy").has_value());
    EXPECT_TRUE(platform::copyItem(temp.path(), temp / "copy").has_value());
    EXPECT_FALSE(fs::exists(temp / "copy"));
}

// Many copies of different contents race for one name: exactly one wins, the
// name always holds one whole source, and no temporary file is left behind.
TEST(CopyItem, OneOfRacingCopiesWinsWhole) {
    constexpr int rounds = 20;
    constexpr int racers = 8;
    TempFolder temp;
    std::vector<std::string> sources;
    for (int i = 0; i < racers; ++i) {
        // Each source consists of 200000 copies of its own letter, from a to h, so a mixture of
        // two sources can be recognised by its content alone.
        sources.push_back(temp.write("sources/" + std::to_string(i),
                                     std::string(200000, static_cast<char>('a' + i))));
    }
    for (int round = 0; round < rounds; ++round) {
        // A new folder for each round makes the name free again and lets the entries be counted at
        // the end.
        const std::string destination = temp / ("round" + std::to_string(round) + "/copy.json");
        fs::create_directories(fs::path(destination).parent_path());
        std::atomic<int> successes{0};
        std::vector<std::thread> threads;
        for (const std::string& source : sources) {
            // The destination and the counter are captured by reference, which holds because the
            // threads are joined before the round ends. The counter is atomic as several threads
            // may reach it together.
            threads.emplace_back([&, source] {
                if (!platform::copyItem(source, destination)) {
                    ++successes;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(successes.load(), 1);
        const std::string copied = TempFolder::read(destination);
        ASSERT_EQ(copied.size(), 200000u);
        // The first letter tells which source won, and the rest has to agree with it. The size
        // check above makes sure that there is a first letter.
        EXPECT_EQ(copied, std::string(copied.size(), copied.front()));
        // The winner's file must be the sole entry; a loser that left its temporary file would
        // raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(destination).parent_path()),
                                fs::directory_iterator()),
                  1);
    }
}

} // namespace
