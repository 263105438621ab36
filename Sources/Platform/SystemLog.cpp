/*
 * Sends each message to syslog and then, with a local time and process prefix, to standard error.
 * The prefixed line is built completely before it is written.
 */
#include "Platform/SystemLog.h"

#include <cerrno>
#include <chrono>
#include <ctime>

#include <syslog.h>
#include <unistd.h>

namespace platform {
namespace {

std::string localTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Only the part below a second is kept, padded to three digits: 7 ms prints as .007.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return fmt::format("{}.{:03}", text, milliseconds);
}

void writeToStandardError(const std::string& line) {
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = write(STDERR_FILENO, line.data() + written, line.size() - written);
        // An interrupted write is repeated and a partial one continues where it stopped; any other
        // failure drops the rest of the line.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace

std::string systemLogLine(const std::string& message) {
    std::string line = fmt::format("{} {}[{}:{}] {}", localTimestamp(),
                                   program_invocation_short_name, getpid(), gettid(), message);
    // The prefix keeps the line from being empty, so back() has a character to read.
    if (line.back() != '\n') {
        line.push_back('\n');
    }
    return line;
}

void systemLog(const std::string& message) {
    // Passing the message as an argument keeps its percent signs from being read as format
    // directives.
    syslog(LOG_USER | LOG_NOTICE, "%s", message.c_str());
    writeToStandardError(systemLogLine(message));
}

} // namespace platform
