// Cost of one record of 100 bytes through the launcher's logging facade into
// the built-in configuration, against the same record into its rolling file
// appender alone.
//
// One process configures logging once, as the launcher does (initLogger),
// with the log service on a loopback responder that answers at once on port
// 80, so run this inside scripts/sandbox. The file-only case takes the log
// service appender off the root logger for its run and puts it back after.
//
// Both cases time batches of 19 records that leave the log service queue
// below its limits and run the records that make it post untimed: the post's
// own network time is not counted, but its after-effects on the next records
// are, since they are part of what the appender costs the logging thread.
// The file-only case runs one untimed record per batch instead, so both do
// the same work per batch in the file. A third case puts a plain client's
// post of the same size between the file-only batches, to tell the post's
// after-effects from the appender's own work.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <log4cplus/logger.h>

#include "BatchTiming.h"
#include "Logger/Logger.h"
#include "LogglyAppenderTestPeer.h"

namespace {

using palvorin::bench::LoopbackResponder;

const std::string kMessage(100, 'm');
const log4cplus::tstring kLogServiceAppender = LOG4CPLUS_TEXT("LogglyLog");

LoopbackResponder& responder() {
    static LoopbackResponder instance;
    return instance;
}

void record() {
    Logger::shared()->logInfo("{}", kMessage);
}

template <typename AfterBatch> void timeBatches(benchmark::State& state, AfterBatch afterBatch) {
    palvorin::bench::timeBatches(state, record, afterBatch);
}

void BM_FacadeFileAndLogService(benchmark::State& state) {
    timeBatches(state, [] { palvorin::bench::recordUntilPosted(record, responder()); });
}

// Runs the batches with the log service appender off the root logger.
template <typename AfterBatch> void timeFileOnly(benchmark::State& state, AfterBatch afterBatch) {
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    const log4cplus::SharedAppenderPtr logService = root.getAppender(kLogServiceAppender);
    root.removeAppender(logService);
    timeBatches(state, afterBatch);
    root.addAppender(logService);
}

void BM_FacadeFileOnly(benchmark::State& state) {
    timeFileOnly(state, [] { record(); });
}

// One post of a plain client on a new connection, of about the size of the
// appender's 20 lines, with its answer.
void postLikeTheAppender() {
    static const std::string request =
        "POST /bulk/token/tag/palvorin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 8000"
        "\r\n\r\n" +
        std::string(8000, 'x');
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()) ||
        ::recv(fd, &answer, 1, 0) != 1)
        std::cerr << "the reference post failed\n";
    ::close(fd);
}

// The file alone, with such a post between batches instead of the
// appender's: what the post's system calls alone cost the next records.
void BM_FacadeFileOnlyAfterPlainPost(benchmark::State& state) {
    timeFileOnly(state, [] {
        record();
        postLikeTheAppender();
    });
}

// The appender's own work without any send: between batches its queue is
// emptied instead of posted, so no post's after-effects reach the records.
void BM_FacadeFileAndLogServiceNeverSending(benchmark::State& state) {
    const log4cplus::SharedAppenderPtr logService =
        log4cplus::Logger::getRoot().getAppender(kLogServiceAppender);
    auto& appender = dynamic_cast<log4cplus::LogglyAppender&>(*logService);
    timeBatches(state, [&appender] { log4cplus::LogglyAppenderTestPeer::clear(appender); });
}

BENCHMARK(BM_FacadeFileOnly)->UseManualTime();
BENCHMARK(BM_FacadeFileOnlyAfterPlainPost)->UseManualTime();
BENCHMARK(BM_FacadeFileAndLogService)->UseManualTime();
BENCHMARK(BM_FacadeFileAndLogServiceNeverSending)->UseManualTime();

// The launcher's configuration, with the log service at the responder.
void initLogging(const std::filesystem::path& folder) {
    ::setenv("PALVORIN_LOG_SERVER", "127.0.0.1", 1);
    ::setenv("PALVORIN_LOG_TOKEN", "11111111-2222-3333-4444-555555555555", 1);
    Logger& logger = *Logger::shared();
    logger.setEulatorId(std::string("0123456789ABCDEF0123456789ABCDEF"));
    logger.setInstallationId(std::string("c0ffee00-1234-5678-9abc-def012345678"));
    logger.setProcess(std::string("Palvorin Game"));
    logger.setVersion(std::string("1.2.3.0"));
    logger.initLogger((folder / "launcher.log").string());
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("PALVORIN_SANDBOXED") == nullptr) {
        std::cerr << "run through scripts/sandbox: the log service responder needs port 80\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    char folder[] = "/tmp/palvorin-facade-bench.XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    responder();
    initLogging(folder);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
