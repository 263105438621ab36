#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include <log4cplus/appender.h>
#include <log4cplus/helpers/pointer.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/helpers/socket.h>
#include <log4cplus/tstring.h>

#include "RemoteLog/FlusherThread.h"
#include "RemoteLog/HttpRequest.h"
#include "RemoteLog/IFlusherThreadClient.h"
#include "RemoteLog/SendLimits.h"
#include "RemoteLog/SocketIo.h"

namespace log4cplus {

/**
 * Posts every logging event as one JSON line to the cloud log service.
 *
 * Lines are queued and posted in batches over plain HTTP/1.1 to port 80 of
 * the collector host: at once when MAX_BATCH_MESSAGES lines or more than
 * MAX_BATCH_SIZE bytes wait, otherwise by a flusher thread every
 * FLUSH_PERIOD_MILLIS, and finally when the appender is closed.
 *
 * <h3>Properties</h3>
 * <dl>
 * <dt><tt>logServer</tt></dt>
 * <dd>Host name of the collector; also the request's Host header.</dd>
 * <dt><tt>token</tt></dt>
 * <dd>The customer token, placed in the request path. It is a secret and is
 * never written to any diagnostic.</dd>
 * <dt><tt>currentHost</tt></dt>
 * <dd>Kept, but not sent.</dd>
 * <dt><tt>IPv6</tt></dt>
 * <dd>"true" connects over IPv6 only; IPv4 otherwise (the default).</dd>
 * </dl>
 *
 * The class is registered with log4cplus's appender factory registry as
 * "log4cplus::LogglyAppender" when its unit is loaded.
 */
class LogglyAppender : public Appender, virtual helpers::IFlusherThreadClient {
public:
    explicit LogglyAppender(const helpers::Properties& properties);
    LogglyAppender(const tstring& host, const tstring& token, const tstring& currentHost,
                   bool ipv6);
    ~LogglyAppender() override;

    void close() override;

    static constexpr unsigned long FLUSH_PERIOD_MILLIS = 8000;
    static constexpr unsigned short LOG_SERVER_PORT = 80;

protected:
    void append(const spi::InternalLoggingEvent& event) override;
    void ftcFlush() override;

private:
    // Lets the sender's tests fill the queue and run one send cycle.
    friend struct LogglyAppenderTestPeer;

    void initFlusher();
    // One send cycle: the queue's batches, oldest first, until the queue is
    // empty, a batch fails or the cycle's time is up; each failure is
    // reported once and leaves the rest queued.
    void sendMessages();
    // The batch's request and answer, on the open connection or a new one;
    // false when the cycle ends with it.
    bool postBatch(std::string& head, const BatchExtent& batch, io::Clock::time_point end);
    void openSocket(io::Clock::time_point end);
    // Posts the request with this head and the oldest count queued lines
    // as its body.
    bool flush(const std::string& head, std::size_t count, io::Clock::time_point end);

    helpers::Socket socket;
    tstring logServer;
    tstring token;
    tstring currentHost;
    bool ipv6 = false;
    SendLimits limits;
    // At most one name lookup at a time, however many cycles wait for one.
    helpers::timed::NameLookup lookups;
    std::deque<std::string> messages;
    helpers::SharedObjectPtr<helpers::FlusherThread> flusher;
};

} // namespace log4cplus
