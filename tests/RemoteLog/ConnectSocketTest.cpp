/*
 * Exercises the timed connect against loopback peers that accept, refuse or stay silent, and
 * against names that resolve, fail or never get an answer. A shared helper makes the call and
 * returns the descriptor, state, errno and elapsed time for the tests to judge. Many tests also
 * compare the number of open descriptors before and after, which catches a socket left open on a
 * failed attempt. Name lookups are steered by laying other contents over the system's resolver
 * files.
 */
#include "RemoteLog/ConnectSocket.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Collector.h"
#include "SenderSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using log4cplus::helpers::INVALID_SOCKET_VALUE;
using log4cplus::helpers::SocketState;
using palvorin::test::Collector;
using palvorin::test::FileOverlay;
using palvorin::test::openDescriptorCount;
using palvorin::test::SilentHost;

// On success the caller owns the descriptor and has to close it. The error is of use only after a
// failure, as a successful call may leave errno at any value.
struct Connect {
    int fd;
    SocketState state;
    int error;
    Clock::duration took;
};

Connect connectTo(const std::string& host, unsigned short port, bool ipv6 = false) {
    // Starts as not opened, so a test can tell that a failed call left the state alone.
    SocketState state = log4cplus::helpers::not_opened;
    const auto start = Clock::now();
    errno = 0;
    log4cplus::helpers::timed::NameLookup names;
    // Qualified: SocketState would bring in the library's function by ADL.
    const auto fd = log4cplus::helpers::timed::connectSocket(host, port, false, ipv6, state, names,
                                                             {}, Clock::time_point::max());
    // Taken at once, before another call can overwrite errno.
    const int error = errno;
    return {static_cast<int>(fd), state, error, Clock::now() - start};
}

// For IPv4 sockets only, because the address is read as a sockaddr_in.
std::string peerAddress(int fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

// A failing ASSERT returns from this helper alone, and the calling test carries on. The O_NONBLOCK
// check matters because a connect with a time limit commonly switches the socket to non-blocking,
// and callers must get it back blocking.
void expectConnectedBlockingCloexec(int fd) {
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    int type = 0;
    socklen_t length = sizeof type;
    ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length);
    EXPECT_EQ(type, SOCK_STREAM);
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    EXPECT_EQ(::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength), 0)
        << "not connected";
}

class ConnectSocket : public testing::Test {
protected:
    // The tests overlay files under /etc and count on port 80 of the loopback address being
    // closed, which holds only in a prepared environment.
    void SetUp() override { PALVORIN_REQUIRE_SANDBOX(); }
};

TEST_F(ConnectSocket, AddressThatAcceptsGivesBlockingCloexecDescriptor) {
    Collector collector(0);
    // Counted after the collector exists, so its own listening socket is in both numbers.
    const auto before = openDescriptorCount();
    const auto result = connectTo("127.0.0.1", collector.port());

    expectConnectedBlockingCloexec(result.fd);
    EXPECT_EQ(result.state, log4cplus::helpers::ok);
    ::close(result.fd);
    // Wait until the collector has noticed the close, so that its side of the connection does not
    // disturb the count.
    ASSERT_TRUE(collector.waitForClientCloses(1, 5s));
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(ConnectSocket, FirstAddressRefusesAndSecondAccepts) {
    Collector collector(0, "127.0.0.2");
    FileOverlay hosts("/etc/hosts", "127.0.0.1 two.collector.test\n"
                                    "127.0.0.2 two.collector.test\n");
    const auto before = openDescriptorCount();
    const auto result = connectTo("two.collector.test", collector.port());

    expectConnectedBlockingCloexec(result.fd);
    EXPECT_EQ(peerAddress(result.fd), "127.0.0.2");
    ::close(result.fd);
    ASSERT_TRUE(collector.waitForClientCloses(1, 5s));
    EXPECT_EQ(openDescriptorCount(), before); // the refused one was closed
}

TEST_F(ConnectSocket, RefusedConnectionFailsAndLeavesStateAlone) {
    const auto before = openDescriptorCount();
    const auto result = connectTo("127.0.0.1", 80);

    EXPECT_EQ(result.fd, INVALID_SOCKET_VALUE);
    EXPECT_EQ(result.state, log4cplus::helpers::not_opened);
    EXPECT_LT(result.took, 2s);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(ConnectSocket, NameThatDoesNotResolveFailsWithoutWaiting) {
    const auto before = openDescriptorCount();
    // The .invalid domain is reserved and never resolves.
    const auto result = connectTo("collector.invalid", 80);

    EXPECT_EQ(result.fd, INVALID_SOCKET_VALUE);
    EXPECT_EQ(result.state, log4cplus::helpers::not_opened);
    EXPECT_LT(result.took, 2s);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(ConnectSocket, SilentHostCostsOneWaitAndEndsTheWalk) {
    // The second address would accept, but a wait that runs out ends the walk.
    SilentHost silent(0);
    // The collector takes the silent host's port on the second address, so a walk that went on
    // would connect there.
    Collector collector(silent.port(), "127.0.0.2");
    FileOverlay hosts("/etc/hosts", "127.0.0.1 silent.collector.test\n"
                                    "127.0.0.2 silent.collector.test\n");
    const auto before = openDescriptorCount();
    const auto result = connectTo("silent.collector.test", silent.port());

    EXPECT_EQ(result.fd, INVALID_SOCKET_VALUE);
    EXPECT_EQ(result.error, ETIMEDOUT);
    // One wait lies between 2.9 and 5 seconds. A second full wait would bring the total to at
    // least 5.8 and fail the upper bound.
    EXPECT_GE(result.took, 2900ms);
    EXPECT_LT(result.took, 5s);
    EXPECT_EQ(collector.connectionCount(), 0u);
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(ConnectSocket, SlowNameLookupIsCutAtTheConnectLimit) {
    palvorin::test::MuteNameServer dns;
    // The resolver alone would wait 30 seconds for the mute server, so a return within 5 shows
    // that the lookup itself is cut short.
    FileOverlay resolver("/etc/resolv.conf",
                         "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    const auto result = connectTo("slow.collector.test", 80);

    EXPECT_EQ(result.fd, INVALID_SOCKET_VALUE);
    EXPECT_GE(result.took, 2900ms);
    EXPECT_LT(result.took, 5s);
}

TEST_F(ConnectSocket, Ipv6WithAnIpv4OnlyHostFindsNoAddress) {
    Collector collector(0);
    FileOverlay hosts("/etc/hosts", "127.0.0.1 v4only.collector.test\n");
    // Asking for IPv6 must not fall back to the IPv4 entry, even though a collector listens there.
    const auto result = connectTo("v4only.collector.test", collector.port(), true);

    EXPECT_EQ(result.fd, INVALID_SOCKET_VALUE);
    EXPECT_EQ(collector.connectionCount(), 0u);
}

TEST_F(ConnectSocket, Ipv6ConnectsToIpv6Loopback) {
    Collector collector(0, "::1");
    const auto result = connectTo("::1", collector.port(), true);

    expectConnectedBlockingCloexec(result.fd);
    ::close(result.fd);
}

TEST_F(ConnectSocket, DescriptorsAbove1024AreWaitedOn) {
    // Raise the soft limit as far as the hard limit allows. 1100 leaves room for the fillers up to
    // 1030 and for the sockets opened after them.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 1100) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1100);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    std::vector<int> fillers;
    // The system hands out the lowest free number, so once one filler reaches 1030 no lower number
    // is free and the next socket lands above 1024, beyond what select can watch with its usual
    // set size. A failed open gives -1, which also ends the loop and is caught by the assertion
    // below.
    while (fillers.empty() || (fillers.back() >= 0 && fillers.back() < 1030))
        fillers.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fillers.back(), 0);
    Collector collector(0);
    const auto result = connectTo("127.0.0.1", collector.port());

    EXPECT_GE(result.fd, 1024);
    expectConnectedBlockingCloexec(result.fd);
    ::close(result.fd);
    for (const int fd : fillers)
        if (fd >= 0)
            ::close(fd);
}

} // namespace
