// The send cycle against a loopback collector on port 80 (run it through
// scripts/sandbox), beside a raw client that writes the same requests on one
// kept-open connection and reads a fixed answer.

#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <log4cplus/thread/syncprims.h>

#include "Collector.h"
#include "LogglyAppenderTestPeer.h"
#include "RemoteLog/HttpRequest.h"
#include "RemoteLog/LogServiceLimits.h"
#include "RemoteLog/LogglyAppender.h"

namespace {

using log4cplus::LogglyAppenderTestPeer;

// Token and host are shared by both clients, so the raw client's requests are built from the same
// values as the sender's and the figures stay comparable.
const std::string kToken = "5f0c2a7e-93d1-4b8e-a6f2-0c1d2e3f4a5b";
const std::string kHost = "127.0.0.1";
// exchangeRaw uses only the length of this text, 17 + 19 + 2 = 38 bytes. It has to equal the
// length of the answer the collector really sends.
const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

// Each line is 398 + 2 = 400 bytes, so one cycle carries 400,000 bytes, on average 20 lines to a
// request. The callers repeat these figures as literals, which have to change together with this
// function.
std::vector<std::string> manyLines() {
    return std::vector<std::string>(1000, std::string(398, 'm') + "\r\n"); // 50 requests
}

// With its CR LF each line is exactly MAX_MESSAGE_SIZE bytes. The callers count the five lines as
// one request of MAX_BATCH_SIZE bytes.
std::vector<std::string> largestBatch() {
    return std::vector<std::string>(5, std::string(log4cplus::MAX_MESSAGE_SIZE - 2, 'l') + "\r\n");
}

// The requests that the sender makes of these lines.
std::vector<std::string> requestsOf(std::vector<std::string> lines) {
    std::deque<std::string> queue(lines.begin(), lines.end());
    std::vector<std::string> requests;
    // Ends only once popMessages has emptied the queue, so each round has to take at least one
    // line.
    while (!queue.empty()) {
        std::string body;
        std::size_t count = 0;
        log4cplus::buildBatch(queue, body, count);
        requests.push_back(log4cplus::buildRequest(body, kHost, kToken));
        log4cplus::popMessages(queue, count);
    }
    return requests;
}

// Built on the first call, not at program start, so port 80 stays untouched until main has checked
// for the sandbox. Later benchmarks reuse the same instance.
palvorin::test::Collector& collector() {
    static palvorin::test::Collector instance;
    return instance;
}

void runSender(benchmark::State& state, const std::vector<std::string>& lines, std::size_t requests,
               std::size_t bodyBytes) {
    // The raw runs switch recording off too, so both clients meet the collector in the same state.
    collector().setRecording(false);
    log4cplus::helpers::SharedObjectPtr<log4cplus::LogglyAppender> appender(
        new log4cplus::LogglyAppender(kHost, kToken, "bench", false));
    LogglyAppenderTestPeer::quietFlusher(*appender);
    for (auto _ : state) {
        // Refilling the queue is kept out of the timing, which leaves sendAll as the measured
        // work.
        state.PauseTiming();
        LogglyAppenderTestPeer::queue(*appender, lines);
        state.ResumeTiming();
        if (!LogglyAppenderTestPeer::sendAll(*appender)) {
            state.SkipWithError("a send cycle failed");
            break;
        }
    }
    // Comes after the timed loop, so closing is not measured. A failed cycle breaks out of the
    // loop and still reaches it.
    appender->close();
    // kIsRate divides the total by the elapsed time: 50 requests over 200 iterations in 2 seconds
    // give 10,000 / 2 = 5,000 per second.
    state.counters["requests_per_second"] = benchmark::Counter(
        static_cast<double>(requests * state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bodyBytes * state.iterations()));
}

// Returns a connected socket that the caller has to close, or -1. A failed socket() needs no check
// of its own, since connect then fails on the bad descriptor.
int connectRaw() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without TCP_NODELAY the last short segment of a request could wait for earlier data to be
    // acknowledged, and the baseline would include that delay.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one request whole, then reads one answer by length without comparing its content. Surplus
// answer bytes would stay in the socket and be taken for the start of the next answer.
bool exchangeRaw(int fd, const std::string& request) {
    for (std::size_t sent = 0; sent < request.size();) {
        // send may accept only part of a large request, hence the loop. MSG_NOSIGNAL turns a
        // closed connection into an error result where SIGPIPE would end the process.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    char answer[64];
    for (std::size_t got = 0; got < kAnswer.size();) {
        // Asks only for the bytes still due, at most 38, so the 64-byte buffer suffices. Each read
        // overwrites the one before, as only the count matters.
        const ssize_t n = ::recv(fd, answer, kAnswer.size() - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void runRaw(benchmark::State& state, const std::vector<std::string>& lines, std::size_t bodyBytes) {
    collector().setRecording(false);
    // Built before the loop, so batching and formatting are not part of the raw client's time,
    // whereas the sender's cycle is timed as a whole.
    const auto requests = requestsOf(lines);
    const int fd = connectRaw();
    if (fd < 0) {
        state.SkipWithError("cannot connect to 127.0.0.1:80");
        return;
    }
    for (auto _ : state)
        for (const auto& request : requests)
            if (!exchangeRaw(fd, request)) {
                state.SkipWithError("raw exchange failed");
                break;
            }
    ::close(fd);
    state.counters["requests_per_second"] = benchmark::Counter(
        static_cast<double>(requests.size() * state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bodyBytes * state.iterations()));
}

void BM_SendCycle_1000Lines(benchmark::State& state) {
    runSender(state, manyLines(), 50, 1000 * 400);
}
void BM_RawClient_1000Lines(benchmark::State& state) {
    runRaw(state, manyLines(), 1000 * 400);
}
void BM_SendCycle_LargestRequest(benchmark::State& state) {
    runSender(state, largestBatch(), 1, log4cplus::MAX_BATCH_SIZE);
}
void BM_RawClient_LargestRequest(benchmark::State& state) {
    runRaw(state, largestBatch(), log4cplus::MAX_BATCH_SIZE);
}

// Wall time is needed because much of a cycle is spent waiting on the socket, which CPU time would
// leave out. The rates are divided by it as well.
BENCHMARK(BM_SendCycle_1000Lines)->UseRealTime();
BENCHMARK(BM_RawClient_1000Lines)->UseRealTime();
BENCHMARK(BM_SendCycle_LargestRequest)->UseRealTime();
BENCHMARK(BM_RawClient_LargestRequest)->UseRealTime();

// The raw client paying for a new connection per request, as the sender
// does per cycle: what the sender costs beyond the connection.
void BM_RawClient_LargestRequest_NewConnection(benchmark::State& state) {
    collector().setRecording(false);
    const auto requests = requestsOf(largestBatch());
    for (auto _ : state) {
        // Connecting and closing both lie inside the timed loop, since their cost is what this
        // variant adds to the kept-open one.
        const int fd = connectRaw();
        for (const auto& request : requests)
            if (fd < 0 || !exchangeRaw(fd, request)) {
                state.SkipWithError("raw exchange failed");
                break;
            }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(log4cplus::MAX_BATCH_SIZE * state.iterations()));
}
BENCHMARK(BM_RawClient_LargestRequest_NewConnection)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!palvorin::test::inSandbox()) {
        std::cerr << "run through scripts/sandbox: the collector needs port 80\n";
        // Outside the sandbox the run counts as passed without measuring anything, unless the
        // sandbox is required.
        return palvorin::test::sandboxRequired() ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
