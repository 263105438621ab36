#pragma once

// What the tests expect of a launcher run, written down once.

#include "E2eGame.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace palvorin::e2e {

using namespace std::chrono_literals;

// The command that runs Tollwick with the descriptor's path: the path in
// double quotes, with a backslash before each \, ", $ and `.
inline std::string commandFor(const fs::path& descriptor) {
    std::string command = tollwickExecutable.string() + " \"";
    for (char c : descriptor.string()) {
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            command += '\\';
        command += c;
    }
    return command + "\"";
}

inline std::vector<std::string> messagesOf(const std::vector<LogRecord>& records) {
    std::vector<std::string> messages;
    for (const auto& record : records)
        messages.push_back(record.message);
    return messages;
}

// Every run exits normally with 0 after its five seconds of sleep.
inline void expectCleanExit(const RunResult& result) {
    EXPECT_TRUE(result.exited) << "ended by signal " << result.exitCode << "\n" << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_GE(result.wall, 4900ms);
}

// The token is a secret: it never shows in the process's output or log file.
inline void expectTokenHidden(const Game& game, const RunResult& result) {
    EXPECT_EQ(result.out.find(testToken), std::string::npos);
    EXPECT_EQ(result.err.find(testToken), std::string::npos);
    for (const auto& record : game.logRecords())
        EXPECT_EQ(record.message.find(testToken), std::string::npos);
}

// Tollwick was started once, in its working folder, with the bundle's
// descriptor as its one argument.
inline void expectTollwickStartedWithDescriptor(const Game& game) {
    const auto calls = game.tollwickCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].workingFolder, tollwickWorkingFolder.string());
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{game.bundle().descriptor().string()});
}

// The records about the task: those whose message begins "Prepared task: "
// or "Task ".
inline std::vector<LogRecord> taskRecords(const std::vector<LogRecord>& records) {
    std::vector<LogRecord> task;
    for (const auto& record : records)
        if (record.message.rfind("Prepared task: ", 0) == 0 ||
            record.message.rfind("Task ", 0) == 0)
            task.push_back(record);
    return task;
}

// The log file holds the two task records of a start that ran.
inline void expectTaskRecords(const Game& game) {
    const auto records = taskRecords(game.logRecords());
    const std::string command = commandFor(game.bundle().descriptor());
    ASSERT_EQ(records.size(), 2u) << ::testing::PrintToString(messagesOf(records));
    EXPECT_EQ(records[0].level, "INFO");
    EXPECT_EQ(records[0].message, "Prepared task: " + command);
    EXPECT_EQ(records[1].level, "INFO");
    EXPECT_EQ(records[1].message, "Task running with arguments: " + command);
    for (const auto& record : records)
        EXPECT_EQ(record.logger, "brinwell");
}

} // namespace palvorin::e2e
