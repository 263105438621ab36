#include "RemoteLog/HttpRequest.h"

#include <string_view>

#include "RemoteLog/LogServiceLimits.h"

namespace log4cplus {

void buildBatch(const std::deque<std::string>& messages, std::string& body, std::size_t& count) {
    count = 0;
    while (count < messages.size() && count < MAX_BATCH_MESSAGES) {
        const std::string& line = messages[count];
        if (body.size() + line.size() > MAX_BATCH_SIZE)
            break;
        body += line;
        ++count;
    }
}

std::string buildRequest(const std::string& body, const std::string& host,
                         const std::string& token) {
    std::string request;
    buildRequestInto(request, body, host, token);
    return request;
}

void buildRequestInto(std::string& request, const std::string& body, const std::string& host,
                      const std::string& token) {
    constexpr std::string_view start = "POST /bulk/";
    constexpr std::string_view path = "/tag/palvorin HTTP/1.1\r\nHost: ";
    constexpr std::string_view headers = "\r\nUser-Agent: log4cplus\r\nContent-type: text/plain\r\n"
                                         "Content-Length: ";
    constexpr std::string_view end = "\r\n\r\n";
    const std::string length = std::to_string(body.size());

    request.clear();
    request.reserve(start.size() + token.size() + path.size() + host.size() + headers.size() +
                    length.size() + end.size() + body.size());
    request.append(start).append(token).append(path).append(host);
    request.append(headers).append(length).append(end).append(body);
}

void popMessages(std::deque<std::string>& messages, std::size_t count) {
    while (!messages.empty() && count > 0) {
        messages.pop_front();
        --count;
    }
}

} // namespace log4cplus
