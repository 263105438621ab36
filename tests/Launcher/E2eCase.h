#pragma once

// The base of every end-to-end case: a sandbox of its own, the stand-in
// Tollwick at its fixed path, and a scratch folder for the case's games;
// and what the collector got from the cases' launchers.

#include "Collector.h"
#include "E2eFiles.h"
#include "E2eGame.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace palvorin::e2e {

class LauncherCase : public ::testing::Test {
protected:
    void SetUp() override {
        PALVORIN_REQUIRE_SANDBOX();
        installTollwick(tollwickStandIn());
    }

    fs::path gameRoot(const std::string& name = "game") const { return scratch.path() / name; }

    ScratchFolder scratch;
};

// The JSON lines that reached the collector, by their "process" value.
inline std::map<std::string, std::vector<nlohmann::ordered_json>>
linesByProcess(const palvorin::test::Collector& collector) {
    std::map<std::string, std::vector<nlohmann::ordered_json>> lines;
    for (const auto& request : collector.requests())
        for (auto& line : parseJsonLines(request.body))
            lines[line.value("process", "")].push_back(line);
    return lines;
}

} // namespace palvorin::e2e
