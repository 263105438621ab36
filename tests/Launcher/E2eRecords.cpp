#include "E2eRecords.h"

#include "E2eFiles.h"

#include <regex>
#include <stdexcept>

namespace palvorin::e2e {

namespace {

// Compiled once and shared by all calls. The level takes five columns, so INFO and WARN match only
// with their trailing space.
const std::regex& recordHead() {
    static const std::regex head(
        R"(^(TRACE|DEBUG|INFO |WARN |ERROR|FATAL) \[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\]\[([^\]]*)\]\[([^\]]*)\] - (.*)$)");
    return head;
}

// Each field ends in NUL, the last one too: "a\0b\0" gives a and b, "a\0b" throws, and empty input
// gives no fields.
std::vector<std::string> splitFields(const std::string& bytes) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (std::size_t end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1)
        fields.push_back(bytes.substr(begin, end - begin));
    if (begin != bytes.size())
        throw std::runtime_error("Tollwick record does not end in NUL");
    return fields;
}

} // namespace

std::vector<LogRecord> parseLogRecords(const std::string& text, std::string* stray) {
    std::vector<LogRecord> records;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        // A last line without a line end still counts, while a final line end adds no empty line.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        std::smatch match;
        if (std::regex_match(line, match, recordHead())) {
            std::string level = match[1];
            // For "INFO " the last non-space is at 3, so erasing from 4 leaves "INFO"; for "ERROR"
            // the position equals the length and nothing is erased.
            level.erase(level.find_last_not_of(' ') + 1);
            records.push_back({level, match[2], match[3], match[4], match[5]});
        } else if (!records.empty()) {
            records.back().message += "\n" + line;
        } else if (stray != nullptr) {
            *stray += line + "\n";
        }
    }
    return records;
}

std::vector<nlohmann::ordered_json> parseJsonLines(const std::string& body) {
    std::vector<nlohmann::ordered_json> lines;
    std::size_t begin = 0;
    while (begin < body.size()) {
        const std::size_t end = body.find("\r\n", begin);
        if (end == std::string::npos)
            throw std::runtime_error("body does not end in CR LF");
        const std::string line = body.substr(begin, end - begin);
        // JSON allows CR and LF as white space between tokens, so the parser alone would accept an
        // object spread over lines.
        if (line.find_first_of("\r\n") != std::string::npos)
            throw std::runtime_error("a line holds a bare CR or LF");
        lines.push_back(nlohmann::ordered_json::parse(line));
        begin = end + 2;
    }
    return lines;
}

void installTollwick(const fs::path& standIn) {
    fs::create_directories(tollwickExecutable.parent_path());
    fs::copy_file(standIn, tollwickExecutable, fs::copy_options::overwrite_existing);
    fs::permissions(tollwickExecutable, fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
}

// A missing folder means no calls, so a test can poll before the first start. Files ending in
// .partial are skipped.
std::vector<TollwickCall> readTollwickCalls(const fs::path& recordFolder) {
    std::vector<TollwickCall> calls;
    if (!fs::exists(recordFolder))
        return calls;
    for (const auto& entry : fs::directory_iterator(recordFolder)) {
        if (entry.path().extension() == ".partial")
            continue;
        const auto fields = splitFields(readFile(entry.path()));
        // working folder, count, arguments, two masks, three streams, names
        const std::size_t count = fields.size() < 2 ? 0 : std::stoul(fields[1]);
        // With a count of 2, at least 9 fields are needed: arguments at 2 and 3, masks at 4 and 5,
        // streams at 6 to 8, and names from 9 on, possibly none. The check must come before the
        // iterators below, which rely on these positions.
        if (fields.size() < 2 + count + 5)
            throw std::runtime_error("malformed Tollwick record " + entry.path().string());
        const auto arguments = fields.begin() + 2;
        const auto masks = arguments + static_cast<std::ptrdiff_t>(count);
        calls.push_back({fields[0],
                         {arguments, masks},
                         masks[0],
                         masks[1],
                         {masks + 2, masks + 5},
                         {masks + 5, fields.end()}});
    }
    return calls;
}

} // namespace palvorin::e2e
