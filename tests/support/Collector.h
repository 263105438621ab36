#pragma once

// A scriptable HTTP collector on loopback for tests, standing in for the log
// service. It listens on its own thread, records the raw bytes of every
// connection and every parsed request, and answers each request as the test
// scripted it.
//
//   palvorin::test::Collector collector; // 127.0.0.1:80 (use the sandbox)
//   collector.enqueue(Response::status(500));
//   collector.enqueue(Response::ok().thenClose());
//   ... run the code under test ...
//   ASSERT_TRUE(collector.waitForRequests(2, 5s));
//   EXPECT_EQ(collector.requests()[0].body, "...");
//
// Answers are chosen per request: a handler if one is set, else the next
// queued response, else the default (200 OK with an empty body).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace palvorin::test {

// One request as the collector parsed it.
struct Request {
    std::string method;
    std::string target;
    std::string version;                                      // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers; // in order
    std::string body;
    std::string raw;            // the request's bytes as received
    std::size_t connection = 0; // index into Collector::connections()

    // Value of the first header of that name (case-insensitive), "" if none.
    std::string header(std::string_view name) const;
};

// What the collector received on one connection.
struct ConnectionRecord {
    std::string raw;             // every byte received, in order
    std::size_t requests = 0;    // complete requests parsed on it
    bool closedByClient = false; // the client closed or reset it
    bool parseError = false;     // the bytes were not valid HTTP
};

// How to answer one request.
struct Response {
    // What happens to the connection after the bytes are sent.
    enum class Then {
        Keep,  // keep reading requests
        Close, // close (FIN), in the segment of the last bytes
        Reset, // close with SO_LINGER 0 (RST)
        Hang,  // read nothing more and never answer again
    };

    std::string bytes; // sent as they stand; empty sends nothing
    Then then = Then::Keep;
    // Act as soon as the first bytes of the request arrive, not after the
    // whole request (for a reset in the middle of a large write).
    bool early = false;
    std::chrono::milliseconds delay{0};      // before the first byte is sent
    std::size_t pieceSize = 0;               // 0: send in one go
    std::chrono::milliseconds pieceDelay{0}; // between pieces

    // "HTTP/1.1 <code> <reason>" with Content-Length and the body.
    static Response status(int code, std::string body = {});
    static Response ok() { return status(200); }
    // A chunked answer with the given chunks (and the terminating chunk).
    static Response chunked(int code, const std::vector<std::string>& chunks);
    // Bytes exactly as given.
    static Response raw(std::string bytes);
    static Response closeWithoutAnswer();
    static Response resetWithoutAnswer();
    static Response silent(); // never answers, keeps the connection open

    Response& thenClose();
    Response& thenReset();
    Response& after(std::chrono::milliseconds wait);
    Response& inPieces(std::size_t size, std::chrono::milliseconds wait);
    Response& onFirstBytes();
};

class Collector {
public:
    using Handler = std::function<Response(const Request&, std::size_t index)>;

    // Listens on address:port ("127.0.0.1" or "::1"); port 0 picks a free
    // one (see port()). Throws std::system_error when it cannot listen.
    explicit Collector(unsigned short port = 80, std::string address = "127.0.0.1");
    ~Collector(); // stops the threads and closes every connection

    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    unsigned short port() const;

    void enqueue(Response response);
    void setDefault(Response response);
    void setHandler(Handler handler); // takes precedence over the queue
    // false (default true): keep only the counts, for benchmarks; requests()
    // and the raw bytes of connections stay empty meanwhile.
    void setRecording(bool on);

    std::vector<Request> requests() const;
    std::vector<ConnectionRecord> connections() const;
    std::size_t requestCount() const;
    std::size_t connectionCount() const;

    // true once that many have been seen (or closed by the client) in time.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForClientCloses(std::size_t count, std::chrono::milliseconds timeout) const;

    struct State; // shared with the threads

private:
    std::shared_ptr<State> state;
};

// A host that never answers a connect: a listener with a backlog of 0 that
// is filled with pending connects and never accepts, so the kernel drops
// every further SYN and a connect to it just waits.
class SilentHost {
public:
    explicit SilentHost(unsigned short port = 80, std::string address = "127.0.0.1");
    ~SilentHost();

    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

    unsigned short port() const { return boundPort; }

private:
    int listener = -1;
    std::vector<int> fillers;
    unsigned short boundPort = 0;
};

// true inside scripts/sandbox. Outside it, with CI=true, tests must fail;
// otherwise they may skip. Use PALVORIN_REQUIRE_SANDBOX() at a test's top.
bool inSandbox();
bool sandboxRequired();

// Number of descriptors open in this process (from /proc/self/fd).
std::size_t openDescriptorCount();

// Number of threads of this process (from /proc/self/task).
std::size_t threadCount();

} // namespace palvorin::test

#define PALVORIN_REQUIRE_SANDBOX()                                                                 \
    do {                                                                                           \
        if (!::palvorin::test::inSandbox()) {                                                      \
            if (::palvorin::test::sandboxRequired())                                               \
                FAIL() << "must run inside scripts/sandbox (CI=true)";                             \
            GTEST_SKIP() << "needs scripts/sandbox for port 80";                                   \
        }                                                                                          \
    } while (0)
