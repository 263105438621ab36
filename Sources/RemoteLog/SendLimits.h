#pragma once

#include <chrono>

#include "RemoteLog/ConnectSocket.h"

namespace log4cplus {

// How long one send cycle and each of its waits may take. The whole exchange
// runs under the appender's lock, and the final one holds up the process's
// exit: every wait ends at its own limit or at the cycle's end, whichever
// comes first.
struct SendLimits {
    // The whole cycle, however many batches it sends.
    std::chrono::milliseconds cycle = std::chrono::seconds(30);
    // The name lookup, and the connect to each address.
    helpers::timed::ConnectLimits connect;
    // Sending one request: room for a full 4.6 MB batch on a slow uplink.
    std::chrono::milliseconds send = std::chrono::seconds(15);
    // The answer to one request, counted from the end of its sending.
    std::chrono::milliseconds answer = std::chrono::seconds(10);
};

} // namespace log4cplus
