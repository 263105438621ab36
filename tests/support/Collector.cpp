/*
 * Runs an HTTP server for tests on plain sockets: one thread accepts, and each connection gets its
 * own thread that reads, parses, records and answers. These threads and the test share one State,
 * whose mutex guards the script and the records and whose condition variable wakes waiting tests.
 * Parser callbacks pause http_parser at the start and the end of a request, so the serving loop
 * can pick an answer at either point. Waits on sockets and scripted delays also poll an eventfd,
 * which the destructor makes readable before joining the threads. The rest sets up a host whose
 * connects hang and counts descriptors and threads through /proc.
 */
#include "Collector.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <http_parser.h>

namespace palvorin::test {

namespace {

// Reads errno on entry, so a caller must let no other call that may change it come in between.
[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Fills a socket address for "127.0.0.1"-style or "::1"-style text.
socklen_t makeAddress(const std::string& address, unsigned short port, sockaddr_storage& storage) {
    storage = {};
    // IPv4 is tried first, then IPv6. The returned length is that of the family that matched, as
    // bind() and connect() expect.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        return sizeof(sockaddr_in);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        return sizeof(sockaddr_in6);
    }
    throw std::invalid_argument("not a numeric address: " + address);
}

// Returns a listening descriptor that the caller owns. With port 0 the kernel picks a free port,
// which getsockname() reads back into boundPort.
int listenOn(const std::string& address, unsigned short port, int backlog,
             unsigned short& boundPort) {
    sockaddr_storage storage;
    const socklen_t length = makeAddress(address, port, storage);
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throwErrno("socket");
    // Lets a test bind the same port again while connections of an earlier listener are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(fd, backlog) != 0) {
        // close() may overwrite errno, and the exception should carry the reason bind or listen
        // failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        throwErrno("bind/listen");
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    boundPort =
        ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return fd;
}

// http_parser gives "<unknown>" for codes outside its table; those get a neutral word, so 299
// becomes "HTTP/1.1 299 Status".
std::string reasonOf(int code) {
    const char* text = http_status_str(static_cast<http_status>(code));
    return std::strcmp(text, "<unknown>") == 0 ? "Status" : text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size check comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower() is undefined for negative values, which a plain char can hold for bytes
               // above 127.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return {};
}

Response Response::status(int code, std::string body) {
    Response response;
    // The length counts bytes: status(404, "no") gives the status line "HTTP/1.1 404 Not Found",
    // "Content-Length: 2", an empty line and "no".
    response.bytes = "HTTP/1.1 " + std::to_string(code) + " " + reasonOf(code) +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return response;
}

Response Response::chunked(int code, const std::vector<std::string>& chunks) {
    char size[32];
    Response response;
    response.bytes = "HTTP/1.1 " + std::to_string(code) + " " + reasonOf(code) +
                     "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const auto& chunk : chunks) {
        // Chunk sizes are hexadecimal, so 26 bytes are announced as "1a". Chunks should not be
        // empty, since a size of 0 marks the end of the body.
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        response.bytes += size + chunk + "\r\n";
    }
    response.bytes += "0\r\n\r\n";
    return response;
}

Response Response::raw(std::string bytes) {
    Response response;
    response.bytes = std::move(bytes);
    return response;
}

Response Response::closeWithoutAnswer() {
    // thenClose() returns a reference to the temporary; returning by value copies it before the
    // temporary is gone.
    return Response{}.thenClose();
}
Response Response::resetWithoutAnswer() {
    return Response{}.thenReset();
}

Response Response::silent() {
    Response response;
    // With no bytes to send, the serving thread goes straight to the hang.
    response.then = Then::Hang;
    return response;
}

Response& Response::thenClose() {
    then = Then::Close;
    return *this;
}

Response& Response::thenReset() {
    then = Then::Reset;
    return *this;
}

Response& Response::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

Response& Response::inPieces(std::size_t size, std::chrono::milliseconds wait) {
    pieceSize = size;
    pieceDelay = wait;
    return *this;
}

Response& Response::onFirstBytes() {
    // Takes effect only for a queued response that is at the front when a request begins; a
    // handler's answer or the default is sent after the whole request.
    early = true;
    return *this;
}

// The mutex guards everything that changes while threads run. The listener, stop and port are set
// before the acceptor starts and stay fixed until it is joined, so they are read without it.
struct Collector::State {
    mutable std::mutex mutex;
    // Signalled when a connection is accepted, a request completes, parsing fails or a client
    // closes.
    mutable std::condition_variable changed;
    int listener = -1;
    int stop = -1; // eventfd, readable once the collector stops
    unsigned short port = 0;
    std::thread acceptor;
    // One per accepted connection. Finished threads stay here until the destructor joins them.
    std::vector<std::thread> workers;
    std::deque<Response> queue;
    Response fallback = Response::ok();
    // Empty means that the queue and the fallback decide.
    Handler handler;
    bool recording = true;
    std::vector<Request> requests;
    // Counts requests even while recording is off, so it can exceed requests.size().
    std::size_t requestTotal = 0;
    // Entries are only ever added, so an index stays valid for its worker, whereas a reference
    // would not survive the vector growing.
    std::vector<ConnectionRecord> connections;
    std::size_t clientCloses = 0;

    void acceptLoop();
    void serve(int fd, std::size_t index);
    std::optional<Response> respondTo(const Request& request, bool answered);
};

namespace {

// Waits until fd has one of events, or the collector stops (false), or
// timeout passes (true with revents 0).
bool waitFor(int fd, short events, int stop, int timeoutMillis, short& revents) {
    pollfd fds[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, timeoutMillis); // fd -1 is ignored
        if (ready < 0 && errno == EINTR)
            continue;
        if (fds[1].revents != 0 || ready < 0)
            return false;
        // May hold POLLERR or POLLHUP although nobody asked for them; the caller's next recv() or
        // send() then reports the condition.
        revents = fds[0].revents;
        return true;
    }
}

// True once the wait has passed in full, false when the collector stops during it.
bool pause(int stop, std::chrono::milliseconds wait) {
    if (wait.count() <= 0)
        return true;
    pollfd fds[1] = {{stop, POLLIN, 0}};
    return ::poll(fds, 1, static_cast<int>(wait.count())) == 0;
}

bool sendAll(int fd, int stop, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. MSG_DONTWAIT makes a full send buffer return EAGAIN, so
        // the waiting happens in waitFor(), where a stop can interrupt it.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        short revents = 0;
        if (sent < 0 && (errno == EAGAIN || errno == EINTR) &&
            waitFor(fd, POLLOUT, stop, -1, revents))
            continue;
        return false;
    }
    return true;
}

// Sends the response's bytes as scripted; false when the connection or the
// collector is gone.
bool sendResponse(int fd, int stop, const Response& response) {
    if (!pause(stop, response.delay))
        return false;
    std::string_view rest = response.bytes;
    // Ten bytes with a pieceSize of 4 leave as 4, 4 and 2, with a pause after the first two pieces
    // only.
    const std::size_t piece = response.pieceSize == 0 ? rest.size() : response.pieceSize;
    while (!rest.empty()) {
        const auto part = rest.substr(0, piece);
        // The last bytes and the close leave in one segment, so a client
        // that has read the answer finds the end of the stream with it.
        const int on = 1;
        // The cork holds back a partial last segment until the close() in serve() pushes it out
        // together with the FIN.
        if (part.size() == rest.size() && response.then == Response::Then::Close)
            ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
        if (!sendAll(fd, stop, part))
            return false;
        rest.remove_prefix(part.size());
        if (!rest.empty() && !pause(stop, response.pieceDelay))
            return false;
    }
    return true;
}

void resetAndClose(int fd) {
    // Lingering for zero seconds makes close() drop unsent data and send RST instead of FIN, so
    // bytes sent just before may not reach the client.
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// Collects one request at a time from http_parser's callbacks.
struct Parsing {
    Request current;
    std::string field;
    bool inValue = false;
    bool complete = false;
    bool begun = false;
    bool recording = true;
};

Parsing& parsingOf(http_parser* parser) {
    return *static_cast<Parsing*>(parser->data);
}

int onBegin(http_parser* parser) {
    auto& parsing = parsingOf(parser);
    parsing.begun = true;
    http_parser_pause(parser, 1); // let the caller look for an early answer
    return 0;
}

int onUrl(http_parser* parser, const char* at, std::size_t length) {
    // A target split over two reads arrives in two calls, hence append. The header and body
    // callbacks do the same.
    parsingOf(parser).current.target.append(at, length);
    return 0;
}

int onField(http_parser* parser, const char* at, std::size_t length) {
    auto& parsing = parsingOf(parser);
    // A name that follows a value, or the very first name, opens a new header. A name that follows
    // a name continues it: "Ho" and then "st" from two reads give one "Host".
    if (parsing.inValue || parsing.current.headers.empty()) {
        parsing.current.headers.emplace_back();
        parsing.inValue = false;
    }
    parsing.current.headers.back().first.append(at, length);
    return 0;
}

int onValue(http_parser* parser, const char* at, std::size_t length) {
    auto& parsing = parsingOf(parser);
    parsing.inValue = true;
    parsing.current.headers.back().second.append(at, length);
    return 0;
}

int onHeadersComplete(http_parser* parser) {
    auto& request = parsingOf(parser).current;
    // Method and version are fully known only here, once the request line and the headers have
    // been parsed.
    request.method = http_method_str(static_cast<http_method>(parser->method));
    request.version =
        "HTTP/" + std::to_string(parser->http_major) + "." + std::to_string(parser->http_minor);
    // Zero tells http_parser to go on to the body as the headers describe it.
    return 0;
}

int onBody(http_parser* parser, const char* at, std::size_t length) {
    auto& parsing = parsingOf(parser);
    // http_parser hands over the body without chunk framing, so body is decoded while raw keeps
    // the framing. With recording off, a handler sees an empty body too.
    if (parsing.recording)
        parsing.current.body.append(at, length);
    return 0;
}

int onComplete(http_parser* parser) {
    parsingOf(parser).complete = true;
    http_parser_pause(parser, 1); // answer before parsing the next request
    return 0;
}

const http_parser_settings& settings() {
    // Built once, on first use, and shared read-only by all connection threads. The init call
    // clears the table, so callbacks that are not set are skipped.
    static const http_parser_settings table = [] {
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_message_begin = onBegin;
        s.on_url = onUrl;
        s.on_header_field = onField;
        s.on_header_value = onValue;
        s.on_headers_complete = onHeadersComplete;
        s.on_body = onBody;
        s.on_message_complete = onComplete;
        return s;
    }();
    return table;
}

} // namespace

void Collector::State::acceptLoop() {
    for (;;) {
        short revents = 0;
        if (!waitFor(listener, POLLIN, stop, -1, revents))
            return;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Held over both additions, so the record exists before the new thread can look it up and
        // the index passed on is its own.
        std::lock_guard lock(mutex);
        connections.emplace_back();
        workers.emplace_back(&State::serve, this, fd, connections.size() - 1);
        changed.notify_all();
    }
}

// The handler runs without the lock, so it may look at the collector.
std::optional<Response> Collector::State::respondTo(const Request& request, bool answered) {
    // An early response has already gone out for this request, so a second one would be taken as
    // the answer to the next.
    if (answered)
        return std::nullopt;
    std::unique_lock lock(mutex);
    if (handler) {
        // Copied so that setHandler() may replace it while this call runs. Handlers run on
        // connection threads, so two connections can be in one at the same time.
        const Handler copy = handler;
        // serve() counts the request only after this call, so the first request gets number 0.
        const std::size_t number = requestTotal;
        lock.unlock();
        return copy(request, number);
    }
    // The fallback is copied and can be used again, while a queued response is used up.
    // Connections share one queue.
    if (queue.empty())
        return fallback;
    Response response = std::move(queue.front());
    queue.pop_front();
    return response;
}

// Owns fd and closes it on every way out. Runs on the connection's own thread until the client
// leaves, the script ends the connection, parsing fails or the collector stops.
void Collector::State::serve(int fd, std::size_t index) {
    http_parser parser;
    http_parser_init(&parser, HTTP_REQUEST);
    Parsing parsing;
    parser.data = &parsing;
    std::optional<Response> early;
    std::vector<char> buffer(256 * 1024);

    // Answers with response; false when the connection is done with.
    auto answer = [&](const Response& response) {
        if (!sendResponse(fd, stop, response)) {
            ::close(fd);
            return false;
        }
        switch (response.then) {
        case Response::Then::Keep:
            return true;
        case Response::Then::Close:
            ::close(fd);
            return false;
        case Response::Then::Reset:
            resetAndClose(fd);
            return false;
        case Response::Then::Hang:
            break;
        }
        short revents = 0;
        // Only the stop event can end this wait, as no socket is watched. A client that closes
        // meanwhile goes unnoticed and is not counted in clientCloses.
        while (waitFor(-1, 0, stop, -1, revents)) {
        }
        ::close(fd);
        return false;
    };
    for (;;) {
        short revents = 0;
        if (!waitFor(fd, POLLIN, stop, -1, revents)) {
            ::close(fd);
            return;
        }
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        // Zero is an orderly close and a negative result is typically a reset; both count as
        // closed by the client.
        if (got <= 0) {
            ::close(fd); // before it is counted, so counts of open descriptors agree
            std::lock_guard lock(mutex);
            connections[index].closedByClient = true;
            ++clientCloses;
            changed.notify_all();
            return;
        }
        {
            std::lock_guard lock(mutex);
            // Copied once per read, so the parser callbacks need no lock.
            parsing.recording = recording;
            if (recording)
                connections[index].raw.append(buffer.data(), static_cast<std::size_t>(got));
        }
        std::size_t offset = 0;
        // One read may hold part of a request or several. Each call stops at the next pause, so
        // two complete requests sent back to back take four calls: begin, complete, begin,
        // complete.
        while (offset < static_cast<std::size_t>(got)) {
            const char* data = buffer.data() + offset;
            const std::size_t used = http_parser_execute(&parser, &settings(), data,
                                                         static_cast<std::size_t>(got) - offset);
            // Parsing stops at the end of a request, so the bytes used belong to the current one
            // and none of the next slip in.
            if (parsing.recording)
                parsing.current.raw.append(data, used);
            offset += used;
            const auto error = HTTP_PARSER_ERRNO(&parser);
            // HPE_PAUSED comes from our own callbacks and is not a failure.
            if (error != HPE_OK && error != HPE_PAUSED) {
                std::lock_guard lock(mutex);
                connections[index].parseError = true;
                changed.notify_all();
                ::close(fd);
                return;
            }
            // Without this the next call would stop at once and consume nothing.
            http_parser_pause(&parser, 0);
            std::optional<Response> response;
            if (parsing.begun) {
                parsing.begun = false;
                std::lock_guard lock(mutex);
                // Only the front of the queue is looked at, so an early response behind another
                // one waits its turn. If it closes, resets or hangs, serve() never sees this
                // request complete, and it is not counted.
                if (!handler && !queue.empty() && queue.front().early) {
                    early = std::move(queue.front());
                    queue.pop_front();
                    response = early;
                }
            } else if (parsing.complete) {
                parsing.complete = false;
                // Leaves a fresh Request behind for the next one on this connection.
                Request request = std::exchange(parsing.current, Request{});
                parsing.inValue = false;
                request.connection = index;
                // Called before the lock below is taken, because respondTo() locks the same mutex.
                response = respondTo(request, early.has_value());
                early.reset();
                // Recorded before the answer is sent, so a client that has read a normal answer
                // can rely on its request being counted.
                std::lock_guard lock(mutex);
                ++connections[index].requests;
                ++requestTotal;
                if (recording)
                    requests.push_back(std::move(request));
                changed.notify_all();
            }
            // The lock is released by now, so a slow or delayed answer does not hold up other
            // connections or the test.
            if (response && !answer(*response))
                return;
        }
    }
}

Collector::Collector(unsigned short port, std::string address) : state(std::make_shared<State>()) {
    state->listener = listenOn(address, port, SOMAXCONN, state->port);
    state->stop = ::eventfd(0, EFD_CLOEXEC);
    // The destructor does not run when a constructor throws, so the listener has to be closed
    // here.
    if (state->stop < 0) {
        ::close(state->listener);
        throwErrno("eventfd");
    }
    // Started last, because the thread reads the listener and the stop descriptor without the
    // lock.
    state->acceptor = std::thread(&State::acceptLoop, state.get());
}

Collector::~Collector() {
    const std::uint64_t one = 1;
    // Nobody reads the eventfd, so it stays readable and this one write wakes every thread.
    [[maybe_unused]] const auto written = ::write(state->stop, &one, sizeof one);
    // The acceptor goes first: once it has ended, no new worker can be added.
    state->acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(state->mutex);
        // Joined outside the lock, since a worker may need the mutex to finish and would otherwise
        // deadlock with this thread. A handler still running is waited for.
        workers.swap(state->workers);
    }
    for (auto& worker : workers)
        worker.join();
    ::close(state->listener);
    ::close(state->stop);
}

unsigned short Collector::port() const {
    return state->port;
}

void Collector::enqueue(Response response) {
    std::lock_guard lock(state->mutex);
    state->queue.push_back(std::move(response));
}

void Collector::setDefault(Response response) {
    std::lock_guard lock(state->mutex);
    state->fallback = std::move(response);
}

void Collector::setHandler(Handler handler) {
    std::lock_guard lock(state->mutex);
    // An empty Handler hands the choice back to the queue and the default.
    state->handler = std::move(handler);
}

void Collector::setRecording(bool on) {
    std::lock_guard lock(state->mutex);
    state->recording = on;
}

std::vector<Request> Collector::requests() const {
    std::lock_guard lock(state->mutex);
    // Returns a copy, so the test can inspect it while connections go on adding requests.
    return state->requests;
}

std::vector<ConnectionRecord> Collector::connections() const {
    std::lock_guard lock(state->mutex);
    return state->connections;
}

std::size_t Collector::requestCount() const {
    std::lock_guard lock(state->mutex);
    return state->requestTotal;
}

std::size_t Collector::connectionCount() const {
    std::lock_guard lock(state->mutex);
    return state->connections.size();
}

bool Collector::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state->mutex);
    // Counts run from construction, not from this call: after waiting for 2 requests, waiting for
    // one more means asking for 3. Returns at once if the count is already reached.
    return state->changed.wait_for(lock, timeout, [&] { return state->requestTotal >= count; });
}

bool Collector::waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, timeout,
                                   [&] { return state->connections.size() >= count; });
}

bool Collector::waitForClientCloses(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state->mutex);
    // Counts only closes seen while reading, not connections that the collector ended itself.
    return state->changed.wait_for(lock, timeout, [&] { return state->clientCloses >= count; });
}

SilentHost::SilentHost(unsigned short port, std::string address) {
    listener = listenOn(address, port, 0, boundPort);
    sockaddr_storage storage;
    // Uses boundPort rather than port, which may be 0.
    const socklen_t length = makeAddress(address, boundPort, storage);
    // Connects complete until the accept queue is full; the first one that
    // does not shows that the kernel now drops SYNs.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throwErrno("socket");
        // Kept open so that the connects go on occupying the backlog for the lifetime of the
        // object.
        fillers.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0)
            continue;
        pollfd pending{fd, POLLOUT, 0};
        // No result within 200 ms means the handshake is not being answered, so the backlog is
        // full. Otherwise the connect has finished, and the next attempt tries again.
        if (::poll(&pending, 1, 200) == 0)
            return;
    }
    throw std::runtime_error("could not fill the silent host's backlog");
}

SilentHost::~SilentHost() {
    for (const int fd : fillers)
        ::close(fd);
    ::close(listener);
}

bool inSandbox() {
    const char* value = std::getenv("PALVORIN_SANDBOXED");
    return value != nullptr && std::string_view(value) == "1";
}

bool sandboxRequired() {
    const char* value = std::getenv("CI");
    return value != nullptr && std::string_view(value) == "true";
}

namespace {

std::size_t entryCount(const char* folder) {
    DIR* dir = ::opendir(folder);
    if (dir == nullptr)
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count;
}

} // namespace

std::size_t openDescriptorCount() {
    // entryCount() holds the folder open while listing it, so that descriptor shows up in the
    // count.
    return entryCount("/proc/self/fd") - 1; // the directory's own descriptor
}

std::size_t threadCount() {
    // Includes the calling thread. An idle Collector adds one, and each connection being served
    // adds another.
    return entryCount("/proc/self/task");
}

} // namespace palvorin::test
