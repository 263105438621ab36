#pragma once

// Reading what a launcher run left behind: the records of its log file, the
// JSON lines that reached the log service, and the calls of the stand-in
// Tollwick.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace palvorin::e2e {

namespace fs = std::filesystem;

// One record of the log file: "LEVEL [date time.ms][thread][logger] - message".
struct LogRecord {
    std::string level; // without its padding
    std::string time;  // "YYYY-MM-DD hh:mm:ss.mmm"
    std::string thread;
    std::string logger;
    std::string message; // may span lines
};

// The records of a log file's text; a line that does not begin a record
// continues the message of the one before. Text before the first record is
// returned in `stray`.
std::vector<LogRecord> parseLogRecords(const std::string& text, std::string* stray = nullptr);

// The JSON lines of a request body, each parsed with its members in order.
// Throws std::runtime_error when the body is not a sequence of lines that
// end in CR LF, or a line is not JSON.
std::vector<nlohmann::ordered_json> parseJsonLines(const std::string& body);

// The fixed place of the helper application and its working folder.
inline const fs::path tollwickExecutable =
    "/Library/Palvorin/tollwick/Tollwick.app/Contents/MacOS/Tollwick";
inline const fs::path tollwickWorkingFolder = "/Library/Palvorin";

// Installs the recording stand-in (a copy of `standIn`) at the fixed path.
void installTollwick(const fs::path& standIn);

// One start of the stand-in Tollwick.
struct TollwickCall {
    std::string workingFolder;
    std::vector<std::string> arguments;
    std::string blockedSignals; // /proc's hexadecimal masks, "0000000000000000" for none
    std::string ignoredSignals;
    std::vector<std::string> standardStreams; // where descriptors 0 to 2 lead, or "closed"
    std::vector<std::string> environmentNames;
};

// The calls recorded in a folder, in no particular order.
std::vector<TollwickCall> readTollwickCalls(const fs::path& recordFolder);

} // namespace palvorin::e2e
