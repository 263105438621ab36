#pragma once

// A minimal stand-in for the log service for benchmarks: one thread answers
// every request at once with an empty 200 and keeps nothing, however many
// connections come. (The tests' collector records every connection and
// serves each on a thread of its own, which a benchmark's hundred thousand
// send cycles would exhaust.)

#include <atomic>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace palvorin::bench {

class LoopbackResponder {
public:
    explicit LoopbackResponder(unsigned short port = 80) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, SOMAXCONN) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
        worker = std::thread([this] { serve(); });
    }

    ~LoopbackResponder() {
        stopping = true;
        ::shutdown(listener, SHUT_RDWR);
        worker.join();
        ::close(listener);
    }

    // Requests answered so far; counted before the answer is sent, so a
    // client that has read its answer sees its own request counted.
    std::size_t answered() const { return answeredCount; }

    LoopbackResponder(const LoopbackResponder&) = delete;
    LoopbackResponder& operator=(const LoopbackResponder&) = delete;

private:
    // Answers each complete request in what a connection has sent so far.
    bool answerComplete(int fd, std::string& pending) {
        static const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        for (;;) {
            const auto headEnd = pending.find("\r\n\r\n");
            if (headEnd == std::string::npos)
                return true;
            const auto field = pending.find("Content-Length: ");
            const std::size_t length =
                field < headEnd ? std::strtoul(pending.c_str() + field + 16, nullptr, 10) : 0;
            if (pending.size() < headEnd + 4 + length)
                return true;
            pending.erase(0, headEnd + 4 + length);
            ++answeredCount;
            if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0)
                return false;
        }
    }

    void serve() {
        std::map<int, std::string> pending;
        std::vector<char> buffer(1 << 16);
        while (!stopping) {
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            for (const auto& [fd, bytes] : pending)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    pending[fd];
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                const int fd = fds[i].fd;
                const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (got > 0)
                    pending[fd].append(buffer.data(), static_cast<std::size_t>(got));
                if (got <= 0 || !answerComplete(fd, pending[fd])) {
                    ::close(fd);
                    pending.erase(fd);
                }
            }
        }
        for (const auto& [fd, bytes] : pending)
            ::close(fd);
    }

    int listener = -1;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> answeredCount{0};
    std::thread worker;
};

} // namespace palvorin::bench
