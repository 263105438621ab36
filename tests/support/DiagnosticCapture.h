#pragma once

// Captures what log4cplus's internal log writes to a standard stream, at the
// descriptor level, so writes from any thread are caught.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace palvorin::test {

class DiagnosticCapture {
public:
    // fd 2 for errors and warnings, fd 1 for debug messages.
    explicit DiagnosticCapture(int fd = STDERR_FILENO) : fd(fd) {
        char name[] = "/tmp/palvorin-capture.XXXXXX";
        const int file = mkstemp(name);
        if (file < 0)
            throw std::runtime_error("mkstemp failed");
        path = name;
        flushStreams();
        saved = dup(fd);
        dup2(file, fd);
        ::close(file);
    }

    ~DiagnosticCapture() {
        restore();
        unlink(path.c_str());
    }

    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    // Everything written so far; may be called while capturing.
    std::string text() const {
        flushStreams();
        std::ifstream in(path);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Stops capturing; text() still returns what was caught.
    void restore() {
        if (saved < 0)
            return;
        flushStreams();
        dup2(saved, fd);
        ::close(saved);
        saved = -1;
    }

private:
    static void flushStreams() {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
    }

    int fd;
    int saved = -1;
    std::string path;
};

// How often needle occurs in text.
inline std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

} // namespace palvorin::test
