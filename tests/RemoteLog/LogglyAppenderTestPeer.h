/*
 * Works directly on an appender's flusher, limits, queue and socket, so that a test can run a send
 * cycle on its own thread and then look at what is left. Apart from the flusher swap, every step
 * holds access_mutex, but only for its own length, and the queue is handed out as a copy. Nothing
 * is locked between two calls, so quietFlusher belongs before the others.
 */
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <log4cplus/thread/syncprims.h>

#include "RemoteLog/LogglyAppender.h"
#include "RemoteLog/SocketIo.h"

namespace log4cplus {

// Lets the sender's tests and benchmark fill the queue and run one send
// cycle directly.
struct LogglyAppenderTestPeer {
    // Puts the periodic flusher out of the way: long tests would otherwise
    // see its cycles between theirs.
    static void quietFlusher(LogglyAppender& appender) {
        appender.flusher->terminate();
        appender.flusher = helpers::SharedObjectPtr<helpers::FlusherThread>(
            new helpers::FlusherThread(appender, 3600 * 1000));
        appender.flusher->start();
    }
    static void setLimits(LogglyAppender& appender, const SendLimits& limits) {
        thread::MutexGuard guard(appender.access_mutex);
        appender.limits = limits;
    }
    static void queue(LogglyAppender& appender, const std::vector<std::string>& lines) {
        thread::MutexGuard guard(appender.access_mutex);
        appender.messages.insert(appender.messages.end(), lines.begin(), lines.end());
    }
    static std::deque<std::string> messages(LogglyAppender& appender) {
        thread::MutexGuard guard(appender.access_mutex);
        return appender.messages;
    }
    static void clear(LogglyAppender& appender) {
        thread::MutexGuard guard(appender.access_mutex);
        appender.messages.clear();
    }
    static void send(LogglyAppender& appender) {
        thread::MutexGuard guard(appender.access_mutex);
        appender.sendMessages();
    }
    // Sends and looks under two separate locks, so a line queued in between also gives false.
    static bool sendAll(LogglyAppender& appender) {
        send(appender);
        return messages(appender).empty();
    }
    static helpers::SOCKET_TYPE open(LogglyAppender& appender) {
        thread::MutexGuard guard(appender.access_mutex);
        // The deadline is one whole cycle from now. The appender's socket keeps the descriptor
        // returned below, so callers must not close it.
        appender.openSocket(io::Clock::now() + appender.limits.cycle);
        return appender.socket.isOpen() ? io::descriptorOf(appender.socket)
                                        : helpers::INVALID_SOCKET_VALUE;
    }
};

} // namespace log4cplus
