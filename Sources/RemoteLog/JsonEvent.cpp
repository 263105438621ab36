#include "RemoteLog/JsonEvent.h"

#include <array>
#include <cstring>
#include <ctime>

#include <log4cplus/loglevel.h>
#include <log4cplus/mdc.h>

#include "RemoteLog/JsonEscape.h"
#include "RemoteLog/LogServiceLimits.h"

namespace log4cplus {

namespace {

constexpr std::string_view timestampFormat = "%Y-%m-%dT%H:%M:%S.%q";
constexpr std::size_t timestampSize = 24;

// getFormattedTime goes through strftime and costs about ten times what the
// line's other members take together, so the common range is written here
// from the same gmTime. log4cplus's time conversions overflow beyond about
// 290 years from 1970; outside this bound the library formats the time
// itself, whatever it makes of it.
constexpr long long directMicrosecondsBound = 9'000'000'000'000'000;

// "00" to "99", so that each pair of digits is one copy, not two divisions.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes value, from 0 to 99, as two decimal digits at p.
void putTwoDigits(char* p, int value) {
    std::memcpy(p, &digitPairs[2 * static_cast<std::size_t>(value)], 2);
}

// Writes value as exactly Width decimal digits at p.
template <int Width> void putDigits(char* p, int value) {
    for (int i = Width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void appendTimestamp(std::string& out, const helpers::Time& time) {
    const long long micros = time.time_since_epoch().count();
    if (micros < -directMicrosecondsBound || micros > directMicrosecondsBound) {
        out += helpers::getFormattedTime(tstring(timestampFormat), time, true);
        out += 'Z';
        return;
    }
    std::tm fields{};
    helpers::gmTime(&fields, time);
    char text[timestampSize + 1] = "0000-00-00T00:00:00.000Z";
    putDigits<4>(text, fields.tm_year + 1900);
    putTwoDigits(text + 5, fields.tm_mon + 1);
    putTwoDigits(text + 8, fields.tm_mday);
    putTwoDigits(text + 11, fields.tm_hour);
    putTwoDigits(text + 14, fields.tm_min);
    putTwoDigits(text + 17, fields.tm_sec);
    putDigits<3>(text + 20, static_cast<int>(helpers::microseconds_part(time) / 1000));
    out.append(text, timestampSize);
}

// The line's size when nothing needs escaping, plus a little room for the
// few escapes a usual message holds, so the line is allocated once.
std::size_t expectedSize(const MappedDiagnosticContextMap& mdc, std::string_view level,
                         const spi::InternalLoggingEvent& event, std::string_view message) {
    constexpr std::string_view frame =
        "{\"timestamp\":\"\", \"level\":\"\", \"threadName\":\"\", \"loggerName\":\"\", "
        "\"platform\":\"\", \"message\":\"\"}\r\n";
    constexpr std::size_t pairFrame = sizeof "\"\":\"\", " - 1;
    constexpr std::size_t escapeRoom = 32;
    std::size_t size = frame.size() + timestampSize + level.size() + event.getThread().size() +
                       event.getLoggerName().size() + platformName.size() + message.size() +
                       escapeRoom;
    for (const auto& [key, value] : mdc) {
        size += pairFrame + key.size() + value.size();
    }
    return size;
}

} // namespace

std::string formatTimestamp(const helpers::Time& time) {
    std::string out;
    out.reserve(timestampSize);
    appendTimestamp(out, time);
    return out;
}

std::string formatJsonEvent(const spi::InternalLoggingEvent& event) {
    const MappedDiagnosticContextMap& mdc = getMDC().getContext();
    const tstring& level = getLogLevelManager().toString(event.getLogLevel());
    const std::string_view text = event.getMessage();
    const std::string_view message = text.substr(0, MAX_MESSAGE_SIZE);

    std::string line;
    line.reserve(expectedSize(mdc, level, event, message));
    line += '{';
    for (const auto& [key, value] : mdc) {
        line += '"';
        appendJsonEscaped(line, key);
        line.append("\":\"");
        appendJsonEscaped(line, value);
        line.append("\", ");
    }
    line.append("\"timestamp\":\"");
    appendTimestamp(line, event.getTimestamp());
    line.append("\", \"level\":\"");
    appendJsonEscaped(line, level);
    line.append("\", \"threadName\":\"");
    appendJsonEscaped(line, event.getThread());
    line.append("\", \"loggerName\":\"");
    appendJsonEscaped(line, event.getLoggerName());
    line.append("\", \"platform\":\"");
    line.append(platformName);
    line.append("\", \"message\":\"");
    appendJsonEscaped(line, message);
    line.append("\"}\r\n");
    return line;
}

} // namespace log4cplus
