/*
 * Turns the bytes read from a socket into one final HTTP answer by feeding each read to
 * http_parser. The callbacks find the caller's state through the parser's data pointer; the one
 * for a finished message records the result, and the read loop then returns it. Body bytes are
 * parsed to find the end but not kept.
 */
#include "RemoteLog/HttpResponse.h"

#include <array>

#include <http_parser.h>

namespace log4cplus::http {

namespace {

// 101 counts as final: after it the connection leaves HTTP, so no further answer would come.
bool isInterim(unsigned status) {
    return status / 100 == 1 && status != 101;
}

struct Reading {
    Answer answer;
    bool done = false;
};

Reading& readingOf(http_parser* parser) {
    return *static_cast<Reading*>(parser->data);
}

int onHeadersComplete(http_parser* parser) {
    // An interim answer has no body; 1 tells the parser so.
    return isInterim(parser->status_code) ? 1 : 0;
}

int onMessageComplete(http_parser* parser) {
    // The parser runs on into the next message, so a 100 followed by a 200 yields 200.
    if (isInterim(parser->status_code))
        return 0;
    Reading& reading = readingOf(parser);
    reading.answer.status = parser->status_code;
    reading.answer.keepAlive = http_should_keep_alive(parser) != 0 && parser->upgrade == 0;
    reading.done = true;
    // Stops the parser at the end of this answer, so surplus bytes stay unconsumed and cannot
    // overwrite the result.
    http_parser_pause(parser, 1);
    return 0;
}

const http_parser_settings& settings() {
    static const http_parser_settings table = [] {
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_headers_complete = onHeadersComplete;
        s.on_message_complete = onMessageComplete;
        return s;
    }();
    return table;
}

} // namespace

std::optional<Answer> readAnswer(helpers::SOCKET_TYPE fd, io::Clock::time_point deadline) {
    http_parser parser;
    http_parser_init(&parser, HTTP_RESPONSE);
    Reading reading;
    parser.data = &reading;
    std::array<char, RESPONSE_BUFFER_SIZE> buffer;
    std::size_t total = 0;

    while (total < MAX_RESPONSE_SIZE) {
        const long got = io::readSome(fd, buffer.data(), buffer.size(), deadline);
        if (got < 0)
            return std::nullopt;
        const auto size = static_cast<std::size_t>(got);
        total += size;
        // A read of 0 bytes tells the parser that the stream ended, which
        // completes an answer whose body runs to the end.
        const std::size_t used =
            http_parser_execute(&parser, &settings(), got == 0 ? nullptr : buffer.data(), size);
        // Tested before the parser's error, because the pause itself sets one.
        if (reading.done) {
            if (used < size || got == 0)
                reading.answer.keepAlive = false;
            return reading.answer;
        }
        if (got == 0 || HTTP_PARSER_ERRNO(&parser) != HPE_OK)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace log4cplus::http
