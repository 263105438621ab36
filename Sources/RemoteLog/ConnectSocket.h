#pragma once

#include <log4cplus/helpers/socket.h>
#include <log4cplus/tstring.h>

// The appender's client connect with a time limit. log4cplus exports a
// connectSocket of the same signature that its own sockets call through the
// dynamic linker, so ours lives in a namespace of its own and never
// replaces the library's.
namespace log4cplus::helpers::timed {

// The most seconds one connect waits: for the name lookup, and for the
// connect to each address.
inline constexpr int CONNECT_TIMEOUT_SECONDS = 3;

/**
 * Connects to host:port and returns a blocking, close-on-exec descriptor,
 * setting state to ok; INVALID_SOCKET_VALUE (state unchanged) when the name
 * does not resolve in time or no address takes the connection.
 *
 * The addresses are tried in order. An address whose connect fails moves the
 * walk on; one that is still not connected after CONNECT_TIMEOUT_SECONDS
 * ends it as a failure, so a call waits that long at most once.
 */
SOCKET_TYPE connectSocket(const tstring& host, unsigned short port, bool udp, bool ipv6,
                          SocketState& state);

} // namespace log4cplus::helpers::timed
