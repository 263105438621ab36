/*
 * Cuts the queue of lines into batches and writes the HTTP request that carries one. The limits
 * are applied in one counting loop, so measuring a batch and building its body pick the same
 * lines. The queue's front must stay unchanged from measuring to removal, because the byte count
 * goes into Content-Length and the line count says how many to pop.
 */
#include "RemoteLog/HttpRequest.h"

#include <charconv>
#include <string_view>

#include "RemoteLog/LogServiceLimits.h"

namespace log4cplus {

namespace {

// The batch that follows bodyBytes bytes already in a body.
BatchExtent batchAfter(const std::deque<std::string>& messages, std::size_t bodyBytes) {
    BatchExtent batch{0, bodyBytes};
    while (batch.count < messages.size() && batch.count < MAX_BATCH_MESSAGES) {
        const std::size_t lineBytes = messages[batch.count].size();
        // A batch may reach the limit exactly: five lines of 921600 bytes make 4608000 and fit,
        // and one more byte ends the batch.
        if (batch.bytes + lineBytes > MAX_BATCH_SIZE)
            break;
        batch.bytes += lineBytes;
        ++batch.count;
    }
    return batch;
}

} // namespace

BatchExtent nextBatch(const std::deque<std::string>& messages) {
    return batchAfter(messages, 0);
}

void buildBatch(const std::deque<std::string>& messages, std::string& body, std::size_t& count) {
    const BatchExtent batch = batchAfter(messages, body.size());
    // The measured bytes include what body already held, so this is the final size.
    body.reserve(batch.bytes);
    for (count = 0; count < batch.count; ++count)
        body += messages[count];
}

std::string buildRequest(const std::string& body, const std::string& host,
                         const std::string& token) {
    std::string request;
    buildRequestHead(request, body.size(), host, token);
    request += body;
    return request;
}

void buildRequestHead(std::string& head, std::size_t bodyBytes, const std::string& host,
                      const std::string& token) {
    constexpr std::string_view start = "POST /bulk/";
    constexpr std::string_view path = "/tag/palvorin HTTP/1.1\r\nHost: ";
    constexpr std::string_view headers = "\r\nUser-Agent: log4cplus\r\nContent-type: text/plain\r\n"
                                         "Content-Length: ";
    constexpr std::string_view end = "\r\n\r\n";
    // A 64-bit size has at most 20 digits, so the conversion cannot run out of room.
    char digits[24];
    const auto length = std::to_chars(digits, digits + sizeof digits, bodyBytes);

    head.clear();
    head.append(start).append(token).append(path).append(host).append(headers);
    head.append(digits, length.ptr).append(end);
}

void popMessages(std::deque<std::string>& messages, std::size_t count) {
    while (!messages.empty() && count > 0) {
        messages.pop_front();
        --count;
    }
}

} // namespace log4cplus
