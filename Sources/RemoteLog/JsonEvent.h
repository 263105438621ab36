#pragma once

#include <string>
#include <string_view>

#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/spi/loggingevent.h>

namespace log4cplus {

// The value of every line's "platform" member.
inline constexpr std::string_view platformName = "Mac";

/**
 * Builds the log service's line for one event: a JSON object on one line,
 * ended by CR LF.
 *
 * The members are the calling thread's MDC pairs in key order, then
 * "timestamp", "level", "threadName", "loggerName", "platform" and "message",
 * separated by ", ". The message takes at most the first MAX_MESSAGE_SIZE
 * bytes of the event's text, cut before escaping and possibly inside a UTF-8
 * character. Keys and values are escaped by appendJsonEscaped, so the final
 * CR LF is the only one in the line.
 */
std::string formatJsonEvent(const spi::InternalLoggingEvent& event);

/**
 * The time in UTC as "%Y-%m-%dT%H:%M:%S.%q" of getFormattedTime followed by
 * "Z", e.g. "2023-11-14T22:13:20.123Z"; the milliseconds are truncated.
 */
std::string formatTimestamp(const helpers::Time& time);

} // namespace log4cplus
