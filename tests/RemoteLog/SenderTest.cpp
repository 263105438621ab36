// The send cycle against a loopback collector on port 80 (in the sandbox).
// Each test says what stays queued.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <log4cplus/thread/syncprims.h>

#include "Collector.h"
#include "DiagnosticCapture.h"
#include "LogglyAppenderTestPeer.h"
#include "RemoteLog/LogServiceLimits.h"
#include "RemoteLog/LogglyAppender.h"
#include "RemoteLog/SocketIo.h"
#include "SenderSupport.h"

namespace {

// While set (not 0), allocations of at least this many bytes on the thread
// fail, as when memory runs out in the middle of a send cycle.
thread_local std::size_t failingAllocationSize = 0;

} // namespace

// Replaces the allocation function of the whole test program. With the threshold at 0 it is plain
// malloc, and as the threshold is thread-local, one thread's large requests can fail while other
// threads go on allocating.
void* operator new(std::size_t size) {
    if (failingAllocationSize != 0 && size >= failingAllocationSize)
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like a lack of memory here, so at least one byte
    // is asked for.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// The pair of the operator new above: GCC cannot tell that it allocates
// with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
    std::free(memory);
}

// The sized form, which compilers may call since C++14, has to be replaced as well, so that memory
// from malloc goes back through free whichever form is picked.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using log4cplus::LogglyAppender;
using log4cplus::LogglyAppenderTestPeer;
using log4cplus::MAX_MESSAGE_SIZE;
using palvorin::test::Collector;
using palvorin::test::DiagnosticCapture;
using palvorin::test::occurrences;
using palvorin::test::Response;

const std::string kToken = "5f0c2a7e-93d1-4b8e-a6f2-0c1d2e3f4a5b";
const std::string kHost = "127.0.0.1";
// These texts are searched for and counted inside the captured diagnostics, so they must match the
// appender's wording exactly.
const std::string kCannotConnect = "LogglyAppender::append()- Cannot connect to server";
const std::string kWriteFailed = "LogglyAppender::flush()- Write request failed";
const std::string kNoResponse = "LogglyAppender::flush()- Get response failed";
const std::string kOutOfTime =
    "LogglyAppender::flush()- Send cycle out of time, lines kept for the next send";

// Numbered lines, so a body shows which lines it holds.
std::vector<std::string> shortLines(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back("{\"line\": \"" + std::to_string(i) + "\"}\r\n");
    return lines;
}

// size counts the CR LF at the end: lineOf(100, 'c') is 98 letters and two bytes of line end. It
// must be at least 2, or the subtraction wraps round.
std::string lineOf(std::size_t size, char fill) {
    return std::string(size - 2, fill) + "\r\n";
}

std::string join(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string body;
    for (std::size_t i = from; i < to; ++i)
        body += lines[i];
    return body;
}

// What the queue should hold once the first from lines are gone. tail(lines, 0) is every line, and
// with from equal to the number of lines the result is empty.
std::deque<std::string> tail(const std::vector<std::string>& lines, std::size_t from) {
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

// Name lookups that wait 30 s for a server that never answers.
struct MuteNameLookups {
    // Declared before the overlay so that the port is bound before the resolver's settings point
    // to it, and so that the settings are put back before the port is given up.
    palvorin::test::MuteNameServer server;
    palvorin::test::FileOverlay resolver{"/etc/resolv.conf",
                                         "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n"};
};

// Holds one appender for each test. A test sets up its collector, calls makeAppender, changes
// limits if it needs to, then runs cycles with sendCycle or sendQueued and compares queued() with
// the lines it put in. The helpers use the appender without a check, so makeAppender has to come
// first.
class Sender : public testing::Test {
protected:
    void SetUp() override {
        PALVORIN_REQUIRE_SANDBOX();
        std::signal(SIGPIPE, SIG_DFL); // a raised SIGPIPE would end the test
    }

    // close() makes a final send. By now the test's own collector is destroyed, so lines left
    // queued on purpose would cost another failing cycle; they are cleared first. The appender is
    // null when a test ended before makeAppender.
    void TearDown() override {
        if (appender) {
            LogglyAppenderTestPeer::clear(*appender);
            appender->close();
        }
    }

    // The fixture's shared pointer keeps the appender alive until the test is over; the reference
    // returned is only borrowed. Its flusher is quieted at once, so that the cycles seen are those
    // the test runs.
    LogglyAppender& makeAppender(const std::string& host = kHost,
                                 const std::string& token = kToken) {
        appender = new LogglyAppender(host, token, "test-host", false);
        LogglyAppenderTestPeer::quietFlusher(*appender);
        return *appender;
    }

    // One send cycle of lines; returns what it reported.
    std::string sendCycle(const std::vector<std::string>& lines) {
        LogglyAppenderTestPeer::queue(*appender, lines);
        return sendQueued();
    }

    // Runs one cycle over whatever is queued, without adding lines, which is how a test makes a
    // second attempt. The search for the token is made here so that each cycle run through the
    // helpers is checked for it.
    std::string sendQueued() {
        DiagnosticCapture errors;
        LogglyAppenderTestPeer::send(*appender);
        const std::string text = errors.text();
        EXPECT_EQ(text.find(kToken), std::string::npos) << "the token reached a diagnostic";
        return text;
    }

    std::deque<std::string> queued() { return LogglyAppenderTestPeer::messages(*appender); }

    // Starts from a fresh SendLimits, so the limits of the single steps go back to their defaults
    // and only the cycle's length differs.
    void setCycleLimit(std::chrono::milliseconds limit) {
        log4cplus::SendLimits limits;
        limits.cycle = limit;
        LogglyAppenderTestPeer::setLimits(*appender, limits);
    }

    log4cplus::helpers::SharedObjectPtr<LogglyAppender> appender;
};

TEST_F(Sender, RequestHasTheExactBytes) {
    Collector collector;
    makeAppender();
    // Two letters take two bytes each in UTF-8 and the currency sign takes three. With 13 bytes
    // before the text, 10 of text and 4 after it, Content-Length must be 27.
    const std::vector<std::string> lines = {
        "{\"message\": \"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\"}\r\n"};
    EXPECT_EQ(sendCycle(lines), "");

    ASSERT_TRUE(collector.waitForRequests(1, 5s));
    const auto request = collector.requests()[0];
    const std::string head = "POST /bulk/" + kToken +
                             "/tag/palvorin HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\n"
                             "User-Agent: log4cplus\r\n"
                             "Content-type: text/plain\r\n"
                             "Content-Length: 27\r\n\r\n";
    // 148 is the fixed part, with the 36 characters of the token in it. The host adds 9 and the
    // two digits of the content length add 2, which makes 159.
    EXPECT_EQ(head.size(), 148 + kHost.size() + 2);
    EXPECT_EQ(lines[0].size(), 27u); // bytes; the text has 23 characters
    EXPECT_EQ(request.raw, head + lines[0]);
    ASSERT_EQ(request.headers.size(), 4u);
    EXPECT_EQ(request.headers[2].first, "Content-type");
    EXPECT_TRUE(queued().empty());
}

TEST_F(Sender, EmptyQueueOpensNoConnection) {
    Collector collector;
    makeAppender();
    EXPECT_EQ(sendQueued(), "");
    // That nothing connects can only be shown by waiting, so this test takes the full 200 ms when
    // it passes.
    EXPECT_FALSE(collector.waitForConnections(1, 200ms));
}

// A request takes at most 20 lines, so 45 go as 20, 20 and 5. The lines are about 15 bytes long,
// so it is their number and not their size that ends a batch.
TEST_F(Sender, FortyFiveLinesGoAsThreeRequestsOnOneConnection) {
    Collector collector;
    makeAppender();
    const auto lines = shortLines(45);
    EXPECT_EQ(sendCycle(lines), "");

    ASSERT_TRUE(collector.waitForRequests(3, 5s));
    const auto requests = collector.requests();
    EXPECT_EQ(requests[0].body, join(lines, 0, 20));
    EXPECT_EQ(requests[1].body, join(lines, 20, 40));
    EXPECT_EQ(requests[2].body, join(lines, 40, 45));
    EXPECT_EQ(collector.connectionCount(), 1u);
    EXPECT_TRUE(collector.waitForClientCloses(1, 5s)); // closed at the cycle's end
    EXPECT_TRUE(queued().empty());
}

TEST_F(Sender, SixLargestLinesGoAsTwoRequests) {
    Collector collector;
    makeAppender();
    std::vector<std::string> lines;
    // A different letter for each line makes a swapped or repeated line show in the bodies. Five
    // lines of 921600 bytes make 4608000, which still fits a batch; the sixth has to wait.
    for (char fill = 'a'; fill < 'g'; ++fill)
        lines.push_back(lineOf(MAX_MESSAGE_SIZE, fill));
    EXPECT_EQ(sendCycle(lines), "");

    ASSERT_TRUE(collector.waitForRequests(2, 10s));
    const auto requests = collector.requests();
    EXPECT_EQ(requests[0].header("Content-Length"), "4608000");
    EXPECT_EQ(requests[0].body, join(lines, 0, 5));
    EXPECT_EQ(requests[1].header("Content-Length"), "921600");
    EXPECT_EQ(requests[1].body, lines[5]);
    EXPECT_TRUE(queued().empty());
}

TEST_F(Sender, LineThatDoesNotFitStartsTheNextRequest) {
    Collector collector;
    makeAppender();
    std::vector<std::string> lines(5, lineOf(900000, 'a'));
    // Five lines make 4500000 bytes and this one would bring them to 4700000. The line after it
    // would only make 4500100, but taking it ahead would break the order of the log.
    lines.push_back(lineOf(200000, 'b')); // would pass the batch size
    lines.push_back(lineOf(100, 'c'));    // would fit, but is not taken ahead
    EXPECT_EQ(sendCycle(lines), "");

    ASSERT_TRUE(collector.waitForRequests(2, 10s));
    const auto requests = collector.requests();
    EXPECT_EQ(requests[0].body, join(lines, 0, 5));
    EXPECT_EQ(requests[1].body, join(lines, 5, 7));
    EXPECT_TRUE(queued().empty());
}

TEST_F(Sender, LineLargerThanABatchEndsTheCycleBeforeAnyRequest) {
    Collector collector;
    makeAppender();
    // One byte over the batch size, so no batch can ever hold this line. The short line behind it
    // must not overtake it: both stay queued, in order.
    std::vector<std::string> lines = {lineOf(log4cplus::MAX_BATCH_SIZE + 1, 'z')};
    lines.push_back(shortLines(1)[0]);

    const std::string errors = sendCycle(lines);

    EXPECT_EQ(occurrences(errors, "LogglyAppender::flush()- Oldest line does not fit a batch"), 1u)
        << errors;
    EXPECT_EQ(occurrences(errors, "log4cplus:ERROR"), 1u) << errors;
    EXPECT_EQ(queued(), tail(lines, 0));
    // The size is checked before connecting, so the collector sees not even an empty connection.
    EXPECT_FALSE(collector.waitForConnections(1, 200ms));
}

TEST_F(Sender, OpenedSocketIsBlockingCloexecWithNoDelay) {
    Collector collector;
    makeAppender();
    const auto fd = static_cast<int>(LogglyAppenderTestPeer::open(*appender));

    ASSERT_GE(fd, 0);
    // Starts at 0 so that a getsockopt that fails, and leaves it alone, fails the test too.
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length);
    EXPECT_EQ(noDelay, 1);
    // The socket must be blocking once it is handed over, however the time limit on the connect
    // was kept.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

// A host that cannot be reached, and the time the failure may take. atLeast shows that the sender
// really waited, below that it gave up; silent sets up a SilentHost for the length of the test.
struct UnreachableCase {
    const char* name;
    const char* host;
    bool silent;
    std::chrono::milliseconds atLeast;
    std::chrono::milliseconds below;
};

void PrintTo(const UnreachableCase& c, std::ostream* out) {
    *out << c.name;
}

class Unreachable : public Sender, public testing::WithParamInterface<UnreachableCase> {};

TEST_P(Unreachable, ReportsTheConnectFailureAndKeepsEveryLine) {
    std::optional<palvorin::test::SilentHost> silent;
    if (GetParam().silent)
        silent.emplace();
    makeAppender(GetParam().host);
    const auto lines = shortLines(3);
    // Counted after the silent host and the appender are set up, so that a difference at the end
    // can only come from the cycle, such as a socket left open by a failed connect.
    const auto before = palvorin::test::openDescriptorCount();
    const auto start = Clock::now();

    const std::string errors = sendCycle(lines);
    const auto took = Clock::now() - start;

    EXPECT_EQ(occurrences(errors, kCannotConnect), 1u) << errors;
    EXPECT_EQ(occurrences(errors, "log4cplus:ERROR"), 1u) << errors;
    EXPECT_GE(took, GetParam().atLeast);
    EXPECT_LT(took, GetParam().below);
    EXPECT_EQ(queued(), tail(lines, 0));
    EXPECT_EQ(palvorin::test::openDescriptorCount(), before);
}

// Names under .invalid are reserved never to resolve. Refused and Silent use the same address:
// with nothing listening the connect is turned down at once, while the silent host leaves it
// without an answer.
INSTANTIATE_TEST_SUITE_P(
    Hosts, Unreachable,
    testing::Values(UnreachableCase{"NameDoesNotResolve", "collector.invalid", false, 0ms, 3500ms},
                    UnreachableCase{"Refused", "127.0.0.1", false, 0ms, 2s},
                    // One wait of three seconds for the connect, then the report.
                    UnreachableCase{"Silent", "127.0.0.1", true, 2900ms, 5s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sender, LookupThatHangsIsNotJoinedByAnother) {
    MuteNameLookups names;
    makeAppender("slow.collector.test");
    log4cplus::SendLimits limits;
    // The sender stops waiting after 200 ms, but the resolver goes on for up to 30 s, so the first
    // lookup is still running when the second cycle begins.
    limits.connect.lookup = 200ms;
    LogglyAppenderTestPeer::setLimits(*appender, limits);
    const auto lines = shortLines(3);

    EXPECT_EQ(occurrences(sendCycle(lines), kCannotConnect), 1u);
    const std::size_t threads = palvorin::test::threadCount(); // the lookup's among them

    // The first lookup still waits for the resolver: no second one starts,
    // and the cycle fails as when the name does not resolve.
    const std::string errors = sendQueued();
    EXPECT_EQ(occurrences(errors, kCannotConnect), 1u) << errors;
    EXPECT_EQ(occurrences(errors, "log4cplus:ERROR"), 1u) << errors;
    EXPECT_EQ(palvorin::test::threadCount(), threads);
    EXPECT_EQ(queued(), tail(lines, 0));
}

// One first answer and what a cycle of 45 lines must make of it. A cycle that goes on to the end
// makes 3 requests and leaves nothing; one that stops at the first answer makes 1 and leaves all
// 45.
struct StatusCase {
    const char* name;
    Response first;
    std::size_t requests;    // made in the cycle
    std::size_t stillQueued; // of 45 lines
    const char* report;      // "" for none
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class Answer : public Sender, public testing::WithParamInterface<StatusCase> {};

TEST_P(Answer, DecidesWhatStaysQueued) {
    Collector collector;
    // Only the first answer is scripted. Later requests get the collector's default, which the
    // sender takes as success.
    collector.enqueue(GetParam().first);
    makeAppender();
    const auto lines = shortLines(45);
    const std::string errors = sendCycle(lines);

    EXPECT_TRUE(collector.waitForRequests(GetParam().requests, 5s));
    // Together with the line above this pins the exact number: the expected requests came, and no
    // further one follows within 100 ms.
    EXPECT_FALSE(collector.waitForRequests(GetParam().requests + 1, 100ms));
    // stillQueued counts from the end of the queue: 45 compares with every line, 0 with an empty
    // queue.
    EXPECT_EQ(queued(), tail(lines, 45 - GetParam().stillQueued));
    // An empty report asks for no diagnostic at all, so an unexpected message of any kind fails
    // the case.
    if (*GetParam().report == '\0')
        EXPECT_EQ(errors, "");
    else
        EXPECT_EQ(occurrences(errors, GetParam().report), 1u) << errors;
}

// A 100 answer is only interim. If it were taken as the final one, the 200 behind it would be read
// as the answer to the next request.
Response interimThenOk() {
    return Response::raw("HTTP/1.1 100 Continue\r\n\r\n"
                         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
}

// Sends the answer in pieces with pauses, so that the sender has to put it together from more than
// one read.
Response trickled(Response response) {
    response.inPieces(3, 10ms);
    return response;
}

// Without a Content-Length the body runs to the end of the stream, so closing there completes the
// answer. With a length of 10 and only 2 bytes sent, the same close cuts it short and the batch is
// kept. The c_str() pointers stay valid because kNoResponse lives as long as the program and is
// never changed.
INSTANTIATE_TEST_SUITE_P(
    Statuses, Answer,
    testing::Values(
        StatusCase{"Ok", Response::ok(), 3, 0, ""},
        StatusCase{"Accepted", Response::status(202, "{\"response\":\"ok\"}"), 3, 0, ""},
        // A busy or failing service keeps the batch and every later line.
        StatusCase{"ServerError", Response::status(500), 1, 45,
                   "LogglyAppender::flush()- Service answered status 500, lines kept"},
        StatusCase{"TooManyRequests", Response::status(429), 1, 45, "status 429, lines kept"},
        StatusCase{"RequestTimeout", Response::status(408), 1, 45, "status 408, lines kept"},
        // A request the service will never take is dropped; the rest goes on.
        StatusCase{"BadRequest", Response::status(400, "bad"), 3, 0,
                   "LogglyAppender::flush()- Service answered status 400, batch dropped"},
        StatusCase{"InterimAnswerIsSkipped", interimThenOk(), 3, 0, ""},
        StatusCase{"Chunked", trickled(Response::chunked(200, {"{\"resp", "onse\":\"ok\"}"})), 3, 0,
                   ""},
        StatusCase{"BodyToEndOfStream", Response::raw("HTTP/1.1 200 OK\r\n\r\nok").thenClose(), 3,
                   0, ""},
        StatusCase{"EndOfStreamBeforeAnyAnswer", Response::closeWithoutAnswer(), 1, 45,
                   kNoResponse.c_str()},
        StatusCase{"EndOfStreamInTheHeaders", Response::raw("HTTP/1.1 200 OK\r\nCont").thenClose(),
                   1, 45, kNoResponse.c_str()},
        StatusCase{"EndOfStreamInTheBody",
                   Response::raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nok").thenClose(), 1,
                   45, kNoResponse.c_str()},
        StatusCase{"NotHttp", Response::raw("hello\r\n\r\n"), 1, 45, kNoResponse.c_str()},
        StatusCase{"ResetInsteadOfAnswer", Response::resetWithoutAnswer(), 1, 45,
                   kNoResponse.c_str()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sender, WholeAnswerIsReadBeforeTheNextRequest) {
    // With only the first byte awaited, the rest of the first answer would be
    // taken as the answer to the second request.
    Collector collector;
    collector.enqueue(trickled(Response::status(200, std::string(40, 'k'))));
    collector.enqueue(Response::status(503));
    makeAppender();
    const auto lines = shortLines(45);
    const std::string errors = sendCycle(lines);

    ASSERT_TRUE(collector.waitForRequests(2, 5s));
    EXPECT_EQ(collector.connectionCount(), 1u);
    EXPECT_EQ(occurrences(errors, "status 503, lines kept"), 1u) << errors;
    EXPECT_EQ(queued(), tail(lines, 20)); // the first batch stays removed
}

struct ClosingCase {
    const char* name;
    Response first;
};

void PrintTo(const ClosingCase& c, std::ostream* out) {
    *out << c.name;
}

class ServiceCloses : public Sender, public testing::WithParamInterface<ClosingCase> {};

// A close after a whole answer is no failure: nothing is reported, no line is lost or sent twice,
// and the third batch shares the second connection instead of opening one more.
TEST_P(ServiceCloses, NextBatchGetsANewConnection) {
    Collector collector;
    collector.enqueue(GetParam().first);
    makeAppender();
    const auto lines = shortLines(45);
    EXPECT_EQ(sendCycle(lines), "");

    ASSERT_TRUE(collector.waitForRequests(3, 5s));
    const auto requests = collector.requests();
    EXPECT_EQ(requests[0].connection, 0u);
    EXPECT_EQ(requests[1].connection, 1u);
    EXPECT_EQ(requests[2].connection, 1u);
    EXPECT_EQ(requests[1].body, join(lines, 20, 40));
    EXPECT_TRUE(queued().empty());
}

// In the last case the answer gives no hint of the close, so the sender can learn of it only from
// the connection itself before it writes the next batch.
INSTANTIATE_TEST_SUITE_P(
    Answers, ServiceCloses,
    testing::Values(
        ClosingCase{
            "ConnectionClose",
            Response::raw("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n")
                .thenClose()},
        ClosingCase{"Http10",
                    Response::raw("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n").thenClose()},
        // A whole keep-alive answer, then the end of the stream.
        ClosingCase{"WithoutSayingSo", Response::ok().thenClose()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sender, FailedBatchIsPostedFirstByTheNextCycle) {
    Collector collector;
    collector.enqueue(Response::ok());
    // The collector has read this batch but never answers it. The sender cannot tell whether the
    // lines were taken, so it keeps them and the next cycle posts them again.
    collector.enqueue(Response::closeWithoutAnswer());
    makeAppender();
    const auto lines = shortLines(45);

    EXPECT_EQ(occurrences(sendCycle(lines), kNoResponse), 1u);
    EXPECT_EQ(queued(), tail(lines, 20)); // second batch and the rest

    EXPECT_EQ(sendQueued(), "");
    ASSERT_TRUE(collector.waitForRequests(4, 5s));
    const auto requests = collector.requests();
    // Requests 0 and 1 belong to the first cycle, so 2 repeats the body of 1. It comes on
    // connection 1, since the one that failed is not used again.
    EXPECT_EQ(requests[2].body, join(lines, 20, 40));
    EXPECT_EQ(requests[2].connection, 1u);
    EXPECT_EQ(requests[3].body, join(lines, 40, 45));
    EXPECT_TRUE(queued().empty());
}

TEST_F(Sender, ResetWhileWritingFailsTheWriteAndTheProcessGoesOn) {
    Collector collector;
    // The reset comes at the first bytes of a request of more than 4 MB, while most of it is still
    // unwritten, so it is the write that fails and not the wait for an answer.
    collector.enqueue(Response::resetWithoutAnswer().onFirstBytes());
    makeAppender();
    const std::vector<std::string> lines(6, lineOf(MAX_MESSAGE_SIZE, 'r'));

    const std::string errors = sendCycle(lines);

    EXPECT_EQ(occurrences(errors, kWriteFailed), 1u) << errors;
    // Part of the first batch was already written, but a line leaves the queue only with its whole
    // batch.
    EXPECT_EQ(queued().size(), 6u);
    // A second cycle writes to a fresh connection; still no SIGPIPE.
    EXPECT_EQ(sendQueued(), "");
    EXPECT_TRUE(queued().empty());
}

TEST_F(Sender, ResetAfterAnAnswerNeverRaisesSigpipe) {
    // The reset comes once the second request is on its way: one found
    // before the write sends the batch on a new connection instead.
    Collector collector;
    collector.enqueue(Response::ok());
    collector.enqueue(Response::resetWithoutAnswer().onFirstBytes());
    makeAppender();
    const auto lines = shortLines(45);

    const std::string errors = sendCycle(lines);

    // The reset may reach the second request's write or its answer.
    EXPECT_EQ(occurrences(errors, kWriteFailed) + occurrences(errors, kNoResponse), 1u) << errors;
    EXPECT_EQ(queued(), tail(lines, 20));
}

TEST_F(Sender, AnswerThatNeverComesIsCutByItsLimit) {
    Collector collector;
    collector.enqueue(Response::silent());
    makeAppender();
    const auto lines = shortLines(3);
    const auto start = Clock::now();

    const std::string errors = sendCycle(lines);

    // No limits are set here, so the default for an answer applies. The lower bound shows that the
    // sender waited for it, the upper one that it did not wait for ever.
    EXPECT_GE(Clock::now() - start, 9500ms);
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_EQ(occurrences(errors, kNoResponse), 1u) << errors;
    EXPECT_EQ(queued(), tail(lines, 0));
}

// A service that takes the connection but never reads from it.
TEST_F(Sender, WriteThatCannotFinishIsCutByItsLimit) {
    palvorin::test::StalledListener listener;
    makeAppender();
    // Six of the largest lines make a first batch of 4608000 bytes, far beyond the listener's
    // 4096-byte receive buffer, so the write gets stuck part-way.
    const std::vector<std::string> lines(6, lineOf(MAX_MESSAGE_SIZE, 'w'));
    const auto start = Clock::now();

    const std::string errors = sendCycle(lines);

    EXPECT_GE(Clock::now() - start, 14s);
    EXPECT_LT(Clock::now() - start, 30s);
    EXPECT_EQ(occurrences(errors, kWriteFailed), 1u) << errors;
    EXPECT_EQ(queued().size(), 6u);
}

TEST_F(Sender, CycleOfManyBatchesEndsAtItsDeadlineWithTheRestQueued) {
    // Each answer comes well within its own limit, but 50 of them would take
    // 15 s: the cycle's end stops the posting.
    Collector collector;
    collector.setDefault(Response::ok().after(300ms));
    makeAppender();
    setCycleLimit(1s);
    const auto lines = shortLines(1000);
    const auto start = Clock::now();

    const std::string errors = sendCycle(lines);

    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(occurrences(errors, "log4cplus:ERROR"), 1u) << errors;
    EXPECT_EQ(occurrences(errors, kOutOfTime), 1u) << errors;
    // Each answered batch took 300 ms of the cycle's second, and the one
    // whose answer was cut stays queued with the rest.
    const std::size_t kept = queued().size();
    // Three answers take 900 ms and a fourth would end at 1200 ms, past the limit of one second.
    // So at most 3 batches of 20 lines are gone and at least 940 lines are left.
    EXPECT_GE(kept, 1000u - 3 * 20);
    // Lines are removed by whole batches, so what is left of 1000 is a multiple of 20.
    EXPECT_EQ(kept % 20, 0u);
    EXPECT_EQ(queued(), tail(lines, 1000 - kept));
    // Three answered requests and the one that was cut make four at most; a fifth would mean that
    // posting went on after the deadline.
    EXPECT_FALSE(collector.waitForRequests(5, 500ms));
}

// Holds what makes one step of the cycle wait.
using Arrangement = std::shared_ptr<void>;

struct WaitCase {
    const char* name;
    const char* host;
    // A function and not a ready object, so that ports and system files are taken only while the
    // case runs. Cases that need the same port would otherwise get in each other's way.
    Arrangement (*arrange)();
    std::size_t lineSize;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.name;
}

class EveryWait : public Sender, public testing::WithParamInterface<WaitCase> {};

TEST_P(EveryWait, EndsByTheCycleDeadline) {
    // Kept to the end of the test body, because letting go of it would end the wait being tested.
    // shared_ptr<void> still destroys the object by its real type.
    const Arrangement arrangement = GetParam().arrange();
    makeAppender(GetParam().host);
    setCycleLimit(300ms); // each step's own limit is 3 s or more
    const std::vector<std::string> lines(6, lineOf(GetParam().lineSize, 'd'));
    const auto start = Clock::now();

    const std::string errors = sendCycle(lines);

    // Below the shortest of the steps' own limits, so a cycle that ended only by one of those
    // would fail here.
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_EQ(occurrences(errors, "log4cplus:ERROR"), 1u) << errors;
    // The report must name the cycle's time and not the step that was cut, so a connect or write
    // failure does not count.
    EXPECT_EQ(occurrences(errors, kOutOfTime), 1u) << errors;
    EXPECT_EQ(queued(), tail(lines, 0));
}

// Only the write needs large lines, to fill the buffers; the other steps wait whatever the size,
// so 100 bytes are enough.
INSTANTIATE_TEST_SUITE_P(
    Steps, EveryWait,
    testing::Values(
        WaitCase{"NameLookup", "slow.collector.test",
                 [] { return Arrangement(std::make_shared<MuteNameLookups>()); }, 100},
        WaitCase{"Connect", "127.0.0.1",
                 [] { return Arrangement(std::make_shared<palvorin::test::SilentHost>()); }, 100},
        WaitCase{"Write", "127.0.0.1",
                 [] { return Arrangement(std::make_shared<palvorin::test::StalledListener>()); },
                 MAX_MESSAGE_SIZE},
        WaitCase{"Answer", "127.0.0.1",
                 [] {
                     auto collector = std::make_shared<Collector>();
                     collector->setDefault(Response::silent());
                     return Arrangement(collector);
                 },
                 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sender, ExceptionInACycleClosesItsConnectionAndKeepsTheLines) {
    // The request's head holds the token, so building it is what fails.
    Collector collector;
    // 8 MiB is far larger than the cycle's other allocations, so a threshold of this size lets
    // those through and fails only the text that holds the token.
    const std::string token(8 * 1024 * 1024, 't');
    makeAppender(kHost, token);
    const auto lines = shortLines(3);
    LogglyAppenderTestPeer::queue(*appender, lines);

    // Set only after the appender is built and the lines are queued, since those steps need memory
    // too, and the appender has to take in the token itself.
    failingAllocationSize = token.size();
    EXPECT_THROW(LogglyAppenderTestPeer::send(*appender), std::bad_alloc);
    // EXPECT_THROW catches whatever the send throws, so this line is reached and the rest of the
    // test can allocate again.
    failingAllocationSize = 0;

    // The connection is made before the request is built, so there is one to clean up when the
    // exception leaves the cycle.
    ASSERT_TRUE(collector.waitForConnections(1, 5s));
    EXPECT_TRUE(collector.waitForClientCloses(1, 5s));
    EXPECT_EQ(queued(), tail(lines, 0));
}

TEST_F(Sender, CloseMakesTheFinalSend) {
    Collector collector;
    makeAppender();
    const auto lines = shortLines(3);
    LogglyAppenderTestPeer::queue(*appender, lines);

    // TearDown closes the same appender once more, so close() also has to bear a second call.
    appender->close();

    ASSERT_TRUE(collector.waitForRequests(1, 5s));
    EXPECT_EQ(collector.requests()[0].body, join(lines, 0, 3));
    EXPECT_TRUE(queued().empty());
}

TEST_F(Sender, EmptyTokenIsSentAsItIs) {
    Collector collector;
    makeAppender(kHost, "");
    EXPECT_EQ(sendCycle(shortLines(1)), "");
    ASSERT_TRUE(collector.waitForRequests(1, 5s));
    // The empty token leaves two slashes in a row; the path is not tidied up and the line is still
    // sent.
    EXPECT_EQ(collector.requests()[0].target, "/bulk//tag/palvorin");
}

} // namespace
