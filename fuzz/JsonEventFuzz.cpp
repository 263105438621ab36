// Input framing, all parts optional (a short input leaves the rest empty):
//   byte 0: bits 0-1 number of MDC pairs; bits 2-7 all set put filler
//           before the message so that it ends a few bytes before or after
//           the cut (kept rare: such a run takes far longer)
//   byte 1: bits 0-6 level, an index into levels; bit 7 take the time stamp
//           whole, else only its remainder by nearTimes
//   bytes 2-9: time stamp in microseconds, little-endian
//   then for each pair a key and a value, then the logger name and the
//   thread name, each as one length byte and that many bytes
//   the rest: the message
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/initializer.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/mdc.h>
#include <log4cplus/spi/loggingevent.h>
#include <nlohmann/json.hpp>

#include "RemoteLog/JsonEvent.h"
#include "RemoteLog/LogServiceLimits.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const log4cplus::LogLevel levels[] = {log4cplus::TRACE_LOG_LEVEL,
                                      log4cplus::DEBUG_LOG_LEVEL,
                                      log4cplus::INFO_LOG_LEVEL,
                                      log4cplus::WARN_LOG_LEVEL,
                                      log4cplus::ERROR_LOG_LEVEL,
                                      log4cplus::FATAL_LOG_LEVEL,
                                      12345};

constexpr long long nearTimes = 9'300'000'000'000'000;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : rest(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte() {
        if (rest.empty()) {
            return 0;
        }
        const auto value = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return value;
    }

    std::string field() { return take(byte()); }
    std::string take(std::size_t n) {
        const std::string_view taken = rest.substr(0, n);
        rest.remove_prefix(taken.size());
        return std::string(taken);
    }
    std::string remainder() { return take(rest.size()); }

private:
    std::string_view rest;
};

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1; // upper-case digits are never written
}

// Reads the line's own shape, whatever bytes its strings hold:
// {"k":"v", "k":"v"}\r\n with the escapes that the writer uses.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line(line) {}

    Pairs members() {
        Pairs pairs;
        expect("{");
        do {
            std::string key = string();
            expect(":");
            pairs.emplace_back(std::move(key), string());
        } while (accept(", "));
        expect("}\r\n");
        require(at == line.size());
        return pairs;
    }

private:
    bool accept(std::string_view text) {
        if (line.substr(at, text.size()) != text) {
            return false;
        }
        at += text.size();
        return true;
    }
    void expect(std::string_view text) { require(accept(text)); }

    std::string string() {
        expect("\"");
        std::string text;
        while (true) {
            const std::size_t stop = std::min(next(quote, '"'), next(backslash, '\\'));
            require(stop < line.size());
            text.append(line.substr(at, stop - at));
            at = stop + 1;
            if (line[stop] == '"') {
                return text;
            }
            require(at < line.size());
            text += unescape(line[at++]);
        }
    }

    // The next c from at on, found with memchr and kept until passed: long
    // lines are read in linear time, and quickly under the fuzzer.
    std::size_t next(std::size_t& cached, char c) const {
        if (cached == npos || cached < at) {
            const void* found = std::memchr(line.data() + at, c, line.size() - at);
            cached = found != nullptr
                         ? static_cast<std::size_t>(static_cast<const char*>(found) - line.data())
                         : line.size();
        }
        return cached;
    }

    char unescape(char letter) {
        switch (letter) {
        case '"':
        case '\\':
            return letter;
        case 'b':
            return '\b';
        case 't':
            return '\t';
        case 'n':
            return '\n';
        case 'f':
            return '\f';
        case 'r':
            return '\r';
        case 'u': {
            require(line.substr(at, 2) == "00" && at + 4 <= line.size());
            const int high = hexValue(line[at + 2]);
            const int low = hexValue(line[at + 3]);
            require(high >= 0 && high <= 1 && low >= 0);
            at += 4;
            const char c = static_cast<char>(high * 16 + low);
            // Controls with a short form never take the long one.
            require(c != '\b' && c != '\t' && c != '\n' && c != '\f' && c != '\r');
            return c;
        }
        default:
            require(false);
            return 0;
        }
    }

    static constexpr std::size_t npos = std::string_view::npos;

    std::string_view line;
    std::size_t at = 0;
    mutable std::size_t quote = npos;
    mutable std::size_t backslash = npos;
};

// The members that a strict parser sees, duplicates and order kept.
class MemberCollector : public nlohmann::json_sax<nlohmann::json> {
public:
    Pairs pairs;

    bool key(string_t& key) override {
        pairs.emplace_back(key, std::string());
        return true;
    }
    bool string(string_t& value) override {
        require(!pairs.empty());
        pairs.back().second = value;
        return true;
    }
    bool null() override { return unexpected(); }
    bool boolean(bool) override { return unexpected(); }
    bool number_integer(number_integer_t) override { return unexpected(); }
    bool number_unsigned(number_unsigned_t) override { return unexpected(); }
    bool number_float(number_float_t, const string_t&) override { return unexpected(); }
    bool binary(binary_t&) override { return unexpected(); }
    bool start_object(std::size_t) override { return depth++ == 0 || unexpected(); }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return unexpected(); }
    bool end_array() override { return unexpected(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        require(false);
        return false;
    }

private:
    bool unexpected() {
        require(false);
        return false;
    }
    int depth = 0;
};

// The text behind enough filler to end a few bytes before or after the cut.
std::string stretched(const std::string& text) {
    const std::size_t size = log4cplus::MAX_MESSAGE_SIZE - 4 + text.size() % 8;
    return std::string(size - std::min(size, text.size()), 'a') + text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const log4cplus::Initializer initializer;
    Reader reader(data, size);
    const std::uint8_t control = reader.byte();
    const std::uint8_t levelAndTime = reader.byte();
    const log4cplus::LogLevel level = levels[(levelAndTime & 0x7F) % std::size(levels)];
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= std::uint64_t{reader.byte()} << (8 * i);
    }
    auto micros = static_cast<long long>(bits);
    if ((levelAndTime & 0x80) == 0) {
        micros %= nearTimes; // mostly times of about 300 years around 1970
    }
    const log4cplus::helpers::Time time{log4cplus::helpers::Duration(micros)};

    auto& mdc = log4cplus::getMDC();
    mdc.clear();
    for (int i = 0; i < (control & 3); ++i) {
        std::string key = reader.field();
        mdc.put(key, reader.field());
    }
    const std::string logger = reader.field();
    const std::string thread = reader.field();
    std::string message = reader.remainder();
    const bool stretch = (control & 0xFC) == 0xFC;
    if (stretch) {
        message = stretched(message);
    }

    const log4cplus::spi::InternalLoggingEvent event(logger, level, "", {}, message, thread, thread,
                                                     time, "Fuzz.cpp", 1, "fuzz");
    const std::string line = log4cplus::formatJsonEvent(event);

    Pairs expected(mdc.getContext().begin(), mdc.getContext().end());
    const std::string timestamp =
        log4cplus::helpers::getFormattedTime("%Y-%m-%dT%H:%M:%S.%q", time, true) + "Z";
    const std::string cut = message.substr(0, log4cplus::MAX_MESSAGE_SIZE);
    expected.insert(expected.end(), {{"timestamp", timestamp},
                                     {"level", log4cplus::getLogLevelManager().toString(level)},
                                     {"threadName", thread},
                                     {"loggerName", logger},
                                     {"platform", "Mac"},
                                     {"message", cut}});

    // Exactly one CR LF, the last two bytes; no other control byte.
    require(line.size() >= 2 && line.ends_with("\r\n"));
    for (int byte = 0; byte < 0x20; ++byte) {
        require(std::memchr(line.data(), byte, line.size() - 2) == nullptr);
    }
    require(LineReader(line).members() == expected);

    // A strict parse of a megabyte takes a good part of a second under the
    // sanitizers; the exact reading above covers long lines.
    if (stretch) {
        mdc.clear();
        return 0;
    }
    bool validUtf8 =
        isValidUtf8(timestamp) && isValidUtf8(logger) && isValidUtf8(thread) && isValidUtf8(cut);
    for (const auto& [key, value] : mdc.getContext()) {
        validUtf8 = validUtf8 && isValidUtf8(key) && isValidUtf8(value);
    }
    if (validUtf8) {
        MemberCollector collector;
        require(nlohmann::json::sax_parse(line, &collector, nlohmann::json::input_format_t::json,
                                          true));
        require(collector.pairs == expected);
    }
    mdc.clear();
    return 0;
}
