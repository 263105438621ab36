// Files in the way that a user, a broken installer or an attacker can leave:
// a deeply nested Info.plist, oversized identity files and descriptors, a
// descriptor in UTF-16. The run goes on as with a missing or broken file,
// without reading anything huge whole. Each case runs in a sandbox of its own.

#include "Collector.h"
#include "E2eCase.h"
#include "E2eExpect.h"
#include "E2eFiles.h"
#include "E2eGame.h"
#include "PlistFixtures.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace palvorin::e2e {
namespace {

using palvorin::test::Collector;

// A run that has read no file whole stays far below this; reading one of
// the huge files below takes a gigabyte.
constexpr long modestPeakKiB = 256 * 1024;
constexpr std::uintmax_t oneGiB = std::uintmax_t{1} << 30;
// The launcher's bounds for its files.
constexpr std::size_t identityLimit = 64 * 1024;
constexpr std::size_t descriptorLimit = 4 * 1024 * 1024;

// One game per row: `prepare` lays out its files, `check` looks at its run.
struct Row {
    std::string name;
    std::function<void(const Game&)> prepare;
    std::function<void(const Game&, const RunResult&)> check;
};

class LauncherHostileFiles : public LauncherCase {
protected:
    // Runs the rows' games side by side; row i's executable is "Game<i>".
    void runSideBySide(const std::vector<Row>& rows) const {
        std::vector<std::unique_ptr<Game>> games;
        std::vector<std::unique_ptr<ChildProcess>> runs;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            GameOptions options;
            options.executable = "Game" + std::to_string(i);
            games.push_back(std::make_unique<Game>(scratch.path() / options.executable, options));
            rows[i].prepare(*games.back());
            runs.push_back(games.back()->start());
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            const RunResult result = runs[i]->wait();
            expectCleanExit(result);
            rows[i].check(*games[i], result);
        }
    }
};

// `prefix`, then zero bytes up to `size`, without taking the disk space.
void writeSparse(const fs::path& path, const std::string& prefix, std::uintmax_t size) {
    writeFile(path, prefix);
    fs::resize_file(path, size);
}

std::string notReadTooLarge(const fs::path& path, std::size_t limit) {
    return "] Not read: \"" + path.string() + "\" is larger than " + std::to_string(limit) +
           " bytes\n";
}

// libplist recurses over a list's nesting, and lists like these would crash
// it. Such a list gives no keys: the log file is named after the executable's
// file name, and the run goes on.
TEST_F(LauncherHostileFiles, DeeplyNestedInfoPlistGivesNoKeys) {
    const auto deepInfo = [](std::string bytes) {
        return [bytes = std::move(bytes)](const Game& game) {
            writeFile(game.bundle().infoPlist(), bytes);
        };
    };
    const auto check = [](const Game& game, const RunResult& result) {
        EXPECT_NE(result.err.find("] Not read: \"" + game.bundle().infoPlist().string() +
                                  "\" nests deeper than 128 levels\n"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(game.logFolder() / "Deep.log"));
        expectTaskRecords(game);
        expectTollwickStartedWithDescriptor(game);
    };
    runSideBySide(
        {{"XML, 200,000 arrays", deepInfo(test::nestedXmlInfoPlist("Deep", 200000)), check},
         {"binary, 100,000 arrays", deepInfo(test::nestedBinaryInfoPlist("Deep", 100000)), check}});
}

// Identity files over 64 KiB are unreadable: the id is empty, as for a file
// that is not UTF-8. Read whole, a huge one would take gigabytes, and a 1 MB
// one would make every line too long for the service.
TEST_F(LauncherHostileFiles, OversizedIdentityFilesGiveEmptyIds) {
    writeFile("/etc/machine-id", "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
    struct IdentityRow {
        std::string name;
        std::string file;
        std::uintmax_t size;
        bool sparse;
        std::string installationId;
        std::string emulatorId;
    };
    const std::vector<IdentityRow> identityRows = {
        {"1 GiB installid.dat", "installid.dat", oneGiB, true, "",
         "0F1E2D3C4B5A69788796A5B4C3D2E1F0"},
        {"1 MB installid.dat", "installid.dat", 1000000, false, "",
         "0F1E2D3C4B5A69788796A5B4C3D2E1F0"},
        {"1 GiB hwid.dat", "hwid.dat", oneGiB, true, "UNDEFINED", ""},
    };
    Collector collector;
    std::vector<Row> rows;
    for (const auto& identity : identityRows) {
        const auto path = [identity](const Game& game) {
            return game.supportFolder() / identity.file;
        };
        rows.push_back({identity.name,
                        [identity, path](const Game& game) {
                            if (identity.sparse)
                                writeSparse(path(game), "id-", identity.size);
                            else
                                writeFile(path(game), std::string(identity.size, 'i'));
                        },
                        [path](const Game& game, const RunResult& result) {
                            EXPECT_NE(result.err.find(notReadTooLarge(path(game), identityLimit)),
                                      std::string::npos)
                                << result.err;
                            EXPECT_LT(result.peakResidentKiB, modestPeakKiB);
                            expectTaskRecords(game);
                            expectTollwickStartedWithDescriptor(game);
                        }});
    }
    runSideBySide(rows);

    ASSERT_TRUE(collector.waitForRequests(rows.size(), 5s)) << collector.requestCount();
    auto byProcess = linesByProcess(collector);
    for (std::size_t i = 0; i < identityRows.size(); ++i) {
        SCOPED_TRACE(identityRows[i].name);
        const auto& lines = byProcess["Game" + std::to_string(i)];
        EXPECT_EQ(lines.size(), 2u);
        for (const auto& line : lines) {
            EXPECT_EQ(line["installationId"], identityRows[i].installationId);
            EXPECT_EQ(line["emulatorId"], identityRows[i].emulatorId);
        }
    }
}

// A descriptor over 4 MiB is unreadable: no copy, as for a broken one, and
// Tollwick still gets its path. A huge one is not read whole.
TEST_F(LauncherHostileFiles, OversizedDescriptorIsNotCopied) {
    const std::string json = R"({"ApkPackageName": "com.example.big"})";
    const auto check = [](const Game& game, const RunResult& result) {
        const fs::path descriptor = game.bundle().descriptor();
        EXPECT_NE(result.err.find(notReadTooLarge(descriptor, descriptorLimit)), std::string::npos)
            << result.err;
        EXPECT_LT(result.peakResidentKiB, modestPeakKiB);
        EXPECT_FALSE(fs::exists(game.copyOf("com.example.big")));
        const auto records = game.logRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].level, "WARN");
        EXPECT_EQ(records[0].message,
                  "Descriptor not copied: no usable \"ApkPackageName\" in " + descriptor.string());
        expectTaskRecords(game);
        expectTollwickStartedWithDescriptor(game);
    };
    runSideBySide(
        {{"valid JSON, one byte over 4 MiB",
          [json](const Game& game) {
              writeFile(game.bundle().descriptor(),
                        json + std::string(descriptorLimit + 1 - json.size(), ' '));
          },
          check},
         {"1 GiB",
          [json](const Game& game) { writeSparse(game.bundle().descriptor(), json, oneGiB); },
          check}});
}

// The Mac reads UTF-16 and UTF-32 JSON too: such a descriptor is copied, byte
// for byte.
TEST_F(LauncherHostileFiles, Utf16DescriptorIsCopiedUnchanged) {
    const auto utf16 = [](bool bigEndian) {
        std::string bytes = bigEndian ? "" : "\xFF\xFE";
        for (const char c : std::string(defaultDescriptor))
            bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return bytes;
    };
    std::vector<Row> rows;
    for (const bool bigEndian : {false, true}) {
        const std::string descriptor = utf16(bigEndian);
        rows.push_back(
            {bigEndian ? "big-endian, no mark" : "little-endian with a mark",
             [descriptor](const Game& game) { game.bundle().writeDescriptor(descriptor); },
             [descriptor](const Game& game, const RunResult&) {
                 ASSERT_TRUE(fs::exists(game.copyOf(defaultPackage)));
                 EXPECT_EQ(readFile(game.copyOf(defaultPackage)), descriptor);
                 expectTaskRecords(game);
                 expectTollwickStartedWithDescriptor(game);
             }});
    }
    runSideBySide(rows);
}

} // namespace
} // namespace palvorin::e2e
