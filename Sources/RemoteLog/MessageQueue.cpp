/*
 * Keeps a bounded queue of lines: both pushMessage overloads append first and then trim from the
 * front, so the queue is briefly one line over its bound.
 */
#include "RemoteLog/MessageQueue.h"

#include <utility>

#include <log4cplus/helpers/loglog.h>

#include "RemoteLog/LogServiceLimits.h"

namespace log4cplus {

namespace {

void dropOldestBeyondBound(std::deque<std::string>& messages) {
    // One removal is enough because each push adds one line: a queue that was within the bound
    // exceeds it by at most one here.
    if (messages.size() > MAX_BUFFERED_MESSAGES) {
        messages.pop_front();
        helpers::getLogLog().error(
            LOG4CPLUS_TEXT("LogglyAppender::append() - Exceed message buffer size"), false);
    }
}

} // namespace

void pushMessage(std::deque<std::string>& messages, const std::string& message) {
    messages.push_back(message);
    dropOldestBeyondBound(messages);
}

void pushMessage(std::deque<std::string>& messages, std::string&& message) {
    messages.push_back(std::move(message));
    dropOldestBeyondBound(messages);
}

std::size_t totalSize(const std::deque<std::string>& messages) {
    std::size_t total = 0;
    for (const auto& message : messages)
        total += message.size();
    return total;
}

} // namespace log4cplus
