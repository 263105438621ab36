#include "RemoteLog/MessageQueue.h"

#include <log4cplus/helpers/loglog.h>

#include "RemoteLog/LogServiceLimits.h"

namespace log4cplus {

void pushMessage(std::deque<std::string>& messages, const std::string& message) {
    messages.push_back(message);
    if (messages.size() > MAX_BUFFERED_MESSAGES) {
        messages.pop_front();
        helpers::getLogLog().error(
            LOG4CPLUS_TEXT("LogglyAppender::append() - Exceed message buffer size"), false);
    }
}

std::size_t totalSize(const std::deque<std::string>& messages) {
    std::size_t total = 0;
    for (const auto& message : messages)
        total += message.size();
    return total;
}

} // namespace log4cplus
