/*
 * Checks the bytes of a bulk POST and the queue steps around it. buildBatch joins lines from the
 * front of a deque into a body and reports how many it took, and popMessages removes a given
 * number from the same end. The helpers make CRLF-ended lines of exact byte sizes, so that the
 * count and size limits can be met or passed by a single byte.
 */
#include "RemoteLog/HttpRequest.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RemoteLog/LogServiceLimits.h"

namespace {

using log4cplus::MAX_BATCH_SIZE;
using log4cplus::MAX_MESSAGE_SIZE;

// size includes the closing CRLF and must be at least 2, because a smaller value would wrap around
// in the subtraction. lineOf(10) is eight fill bytes and the CRLF.
std::string lineOf(std::size_t size, char fill = 'x') {
    return std::string(size - 2, fill) + "\r\n";
}

std::deque<std::string> linesOf(const std::vector<std::size_t>& sizes) {
    std::deque<std::string> lines;
    char fill = 'a';
    // Each line takes the next fill byte, so lines of equal size still differ and a skipped or
    // reordered one shows up in the body.
    for (const auto size : sizes)
        lines.push_back(lineOf(size, fill++));
    return lines;
}

TEST(HttpRequest, HasTheExactBytesOfABulkPost) {
    const std::string token = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    const std::string body = "{\"message\": \"caf\xc3\xa9 \xe2\x82\xac\"}\r\n"; // 2- and 3-byte
    const std::string request = log4cplus::buildRequest(body, "logs.example.test", token);

    EXPECT_EQ(request, "POST /bulk/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/tag/palvorin HTTP/1.1\r\n"
                       "Host: logs.example.test\r\n"
                       "User-Agent: log4cplus\r\n"
                       "Content-type: text/plain\r\n"
                       "Content-Length: 26\r\n"
                       "\r\n" +
                           body);
    EXPECT_EQ(body.size(), 26u); // bytes, not the 23 characters
    // 148 is the fixed text including the 36-byte token; the 2 stands for the digits of "26".
    EXPECT_EQ(request.size(), 148 + std::string("logs.example.test").size() + 2 + body.size());
}

TEST(HttpRequest, EmptyTokenGivesTwoSlashes) {
    const std::string request = log4cplus::buildRequest("", "h", "");
    EXPECT_EQ(request.rfind("POST /bulk//tag/palvorin HTTP/1.1\r\nHost: h\r\n", 0), 0u);
    EXPECT_TRUE(request.ends_with("Content-Length: 0\r\n\r\n"));
}

struct BatchCase {
    const char* name;
    std::vector<std::size_t> queued;
    std::size_t expectedCount;
};

class Batch : public testing::TestWithParam<BatchCase> {};

TEST_P(Batch, TakesTheOldestLinesThatFit) {
    const auto queue = linesOf(GetParam().queued);
    std::string body;
    // No case expects 99, so buildBatch has to set the count itself, even for an empty queue.
    std::size_t count = 99;
    log4cplus::buildBatch(queue, body, count);

    // Fatal, because the loop below uses count as an index into the queue.
    ASSERT_EQ(count, GetParam().expectedCount);
    std::string expected;
    for (std::size_t i = 0; i < count; ++i)
        expected += queue[i];
    EXPECT_EQ(body, expected);
    EXPECT_EQ(queue, linesOf(GetParam().queued)); // unchanged
}

// Either limit ends a batch. 45 lines of 50 bytes stop at 20 lines, long before the size matters.
// In the last case five lines total one byte less than the limit, so the 2-byte line would pass it
// by one.
INSTANTIATE_TEST_SUITE_P(
    Limits, Batch,
    testing::Values(BatchCase{"Empty", {}, 0}, BatchCase{"Few", {10, 20, 30}, 3},
                    BatchCase{"TwentyOfFortyFive", std::vector<std::size_t>(45, 50), 20},
                    BatchCase{"FiveMaxLinesMakeExactlyTheLimit",
                              std::vector<std::size_t>(6, MAX_MESSAGE_SIZE), 5},
                    // The 200000-byte line passes the limit; the short one after
                    // it would fit but is not taken ahead of it.
                    BatchCase{"LineThatDoesNotFitEndsTheBatch",
                              {900000, 900000, 900000, 900000, 900000, 200000, 100},
                              5},
                    BatchCase{"OneByteOver",
                              {MAX_MESSAGE_SIZE, MAX_MESSAGE_SIZE, MAX_MESSAGE_SIZE,
                               MAX_MESSAGE_SIZE, MAX_MESSAGE_SIZE - 1, 2},
                              5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PopMessages, RemovesFromTheFront) {
    auto queue = linesOf({10, 11, 12});
    log4cplus::popMessages(queue, 2);
    EXPECT_EQ(queue, std::deque<std::string>{lineOf(12, 'c')});
    log4cplus::popMessages(queue, 5); // more than queued
    EXPECT_TRUE(queue.empty());
    log4cplus::popMessages(queue, 1);
    EXPECT_TRUE(queue.empty());
}

} // namespace
