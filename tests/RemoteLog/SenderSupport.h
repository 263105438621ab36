#pragma once

// Helpers for the sender's tests: files put over system files inside the
// sandbox's private mount namespace, a server for name lookups that never
// answers, and a collector that never reads.

#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

namespace palvorin::test {

// Shows text at path (e.g. "/etc/hosts") for the object's lifetime. Only in
// the sandbox: the bind mount lives in its private mount namespace.
class FileOverlay {
public:
    FileOverlay(const std::string& path, const std::string& text) : target(path) {
        char name[] = "/tmp/palvorin-overlay.XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        source = name;
        const bool written =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written || ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error("cannot put a file over " + target);
    }
    ~FileOverlay() {
        ::umount(target.c_str());
        ::unlink(source.c_str());
    }
    FileOverlay(const FileOverlay&) = delete;
    FileOverlay& operator=(const FileOverlay&) = delete;

private:
    std::string target;
    std::string source;
};

// A socket of the type bound to 127.0.0.1:port, with the receive buffer
// given (0 leaves the system's); throws when the port cannot be had.
inline int boundToLoopback(int type, unsigned short port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    if (type == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port));
    }
    return fd;
}

// A UDP socket on 127.0.0.1:53 that takes queries and answers none.
class MuteNameServer {
public:
    MuteNameServer() : fd(boundToLoopback(SOCK_DGRAM, 53)) {}
    ~MuteNameServer() { ::close(fd); }
    MuteNameServer(const MuteNameServer&) = delete;
    MuteNameServer& operator=(const MuteNameServer&) = delete;

private:
    int fd = -1;
};

// A listener on 127.0.0.1:80 that never accepts: the kernel takes the
// connection, and a tiny receive window stops a large request part-way.
class StalledListener {
public:
    StalledListener() : fd(boundToLoopback(SOCK_STREAM, 80, 4096)) {
        if (::listen(fd, 1) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot listen on 127.0.0.1:80");
        }
    }
    ~StalledListener() { ::close(fd); }
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

private:
    int fd = -1;
};

} // namespace palvorin::test
