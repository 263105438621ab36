// The send cycle of LogglyAppender: one connection per cycle, one bulk POST
// per batch, each answered in full before the next.

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <log4cplus/helpers/loglog.h>

#include "RemoteLog/ConnectSocket.h"
#include "RemoteLog/HttpRequest.h"
#include "RemoteLog/HttpResponse.h"
#include "RemoteLog/LogServiceLimits.h"
#include "RemoteLog/LogglyAppender.h"
#include "RemoteLog/SocketIo.h"

namespace log4cplus {

namespace {

constexpr const tchar* OUT_OF_TIME =
    LOG4CPLUS_TEXT("LogglyAppender::flush()- Send cycle out of time, lines kept for the next send");

void report(const tstring& message) {
    helpers::getLogLog().error(message, false);
}

// A step that fails once the cycle's time is up was cut by the cycle's end.
void reportFailure(const tstring& message, io::Clock::time_point end) {
    report(io::Clock::now() >= end ? OUT_OF_TIME : message);
}

// Whether the batch is done with: delivered, or refused for good (a retry
// could never succeed). A service that is busy or failing keeps it.
bool batchDoneWith(unsigned status) {
    if (status / 100 == 2)
        return true;
    const tstring code = std::to_string(status);
    if (status == 408 || status == 429 || status / 100 == 5) {
        report(LOG4CPLUS_TEXT("LogglyAppender::flush()- Service answered status ") + code +
               LOG4CPLUS_TEXT(", lines kept for the next send"));
        return false;
    }
    report(LOG4CPLUS_TEXT("LogglyAppender::flush()- Service answered status ") + code +
           LOG4CPLUS_TEXT(", batch dropped"));
    return true;
}

// Closes the cycle's connection however the cycle ends, an exception
// included, so the next cycle never finds it open.
class ClosedAtEnd {
public:
    explicit ClosedAtEnd(helpers::Socket& socket) : socket(socket) {}
    ~ClosedAtEnd() { socket.close(); }
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

private:
    helpers::Socket& socket;
};

iovec pieceOf(const std::string& text) {
    return {const_cast<char*>(text.data()), text.size()};
}

} // namespace

void LogglyAppender::sendMessages() {
    const io::Clock::time_point end = io::Clock::now() + limits.cycle;
    const ClosedAtEnd closing(socket);
    std::string head;
    while (!messages.empty()) {
        const BatchExtent batch = nextBatch(messages);
        if (!postBatch(head, batch, end))
            return;
        popMessages(messages, batch.count);
    }
}

bool LogglyAppender::postBatch(std::string& head, const BatchExtent& batch,
                               io::Clock::time_point end) {
    // Only a line longer than a batch, which no append queues, makes an
    // empty one: it could never go, and posting nothing would never end.
    if (batch.count == 0) {
        report(LOG4CPLUS_TEXT(
            "LogglyAppender::flush()- Oldest line does not fit a batch, send stopped"));
        return false;
    }
    if (io::Clock::now() >= end) {
        report(OUT_OF_TIME);
        return false;
    }
    openSocket(end);
    if (!socket.isOpen()) {
        reportFailure(LOG4CPLUS_TEXT("LogglyAppender::append()- Cannot connect to server"), end);
        return false;
    }
    // The head goes out first and the lines straight from the queue, so the
    // batch is never copied into a request of its own.
    buildRequestHead(head, batch.bytes, logServer, token);
    return flush(head, batch.count, end);
}

void LogglyAppender::openSocket(io::Clock::time_point end) {
    // A service may end a kept-alive connection after its answer without
    // saying so: the next batch then goes on a new one.
    if (socket.isOpen() && io::idle(io::descriptorOf(socket)))
        return;
    socket.close();
    helpers::SocketState state = helpers::not_opened;
    int error = 0;
    const helpers::SOCKET_TYPE fd = helpers::timed::connectSocket(
        logServer, LOG_SERVER_PORT, false, ipv6, state, lookups, limits.connect, end);
    if (fd == helpers::INVALID_SOCKET_VALUE) {
        error = errno;
    } else {
        const int on = 1;
        if (::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            error = errno;
    }
    socket = helpers::Socket(fd, state, error);
}

bool LogglyAppender::flush(const std::string& head, std::size_t count, io::Clock::time_point end) {
    std::array<iovec, MAX_BATCH_MESSAGES + 1> pieces;
    pieces[0] = pieceOf(head);
    for (std::size_t i = 0; i < count; ++i)
        pieces[i + 1] = pieceOf(messages[i]);
    const helpers::SOCKET_TYPE fd = io::descriptorOf(socket);
    if (!io::writeAll(fd, std::span(pieces.data(), count + 1),
                      io::deadlineWithin(limits.send, end))) {
        socket.close();
        reportFailure(LOG4CPLUS_TEXT("LogglyAppender::flush()- Write request failed"), end);
        return false;
    }
    const auto answer = http::readAnswer(fd, io::deadlineWithin(limits.answer, end));
    if (!answer) {
        socket.close();
        reportFailure(LOG4CPLUS_TEXT("LogglyAppender::flush()- Get response failed"), end);
        return false;
    }
    if (!answer->keepAlive)
        socket.close();
    return batchDoneWith(answer->status);
}

} // namespace log4cplus
