#pragma once

// The base of every end-to-end case: a sandbox of its own, the stand-in
// Tollwick at its fixed path, and a scratch folder for the case's games.

#include "Collector.h"
#include "E2eFiles.h"
#include "E2eGame.h"

#include <string>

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

} // namespace palvorin::e2e
