#include "Platform/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/SystemLog.h"

namespace platform {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (_fd >= 0) {
            close(_fd);
        }
    }
    int get() const { return _fd; }

private:
    int _fd;
};

// Reads until the end or until more than `limit` bytes are in, whichever
// comes first.
std::optional<std::string> readUpToPast(int fd, std::size_t limit) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const std::size_t wanted = std::min(sizeof buffer - 1, limit - content.size()) + 1;
        const ssize_t count = read(fd, buffer, wanted);
        if (count == 0) {
            return content;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(count));
        if (content.size() > limit) {
            return content;
        }
    }
}

// The bytes of a regular file, or none; `tooLarge` tells that it held more
// than the limit.
struct BoundedRead {
    std::optional<std::string> content;
    bool tooLarge = false;
};

BoundedRead readRegularFile(const std::string& path, std::size_t limit) {
    // Non-blocking so that a FIFO in the way cannot stall the open.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    // The size is checked first so that a huge file costs nothing; the read
    // stops past the limit too, for a file that grows meanwhile.
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        return {std::nullopt, true};
    }
    std::optional<std::string> content = readUpToPast(file.get(), limit);
    if (content && content->size() > limit) {
        return {std::nullopt, true};
    }
    return {std::move(content), false};
}

// Length of the sequence that `lead` begins, and the allowed range of the
// byte after it; 0 for a byte that cannot begin a sequence.
struct SequenceRule {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

SequenceRule ruleFor(unsigned char lead) {
    if (lead < 0x80) {
        return {1, 0, 0};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

} // namespace

bool isValidUtf8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const SequenceRule rule = ruleFor(static_cast<unsigned char>(bytes[i]));
        if (rule.length == 0 || bytes.size() - i < static_cast<std::size_t>(rule.length)) {
            return false;
        }
        for (int k = 1; k < rule.length; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            const unsigned char low = k == 1 ? rule.secondLow : 0x80;
            const unsigned char high = k == 1 ? rule.secondHigh : 0xBF;
            if (byte < low || byte > high) {
                return false;
            }
        }
        i += static_cast<std::size_t>(rule.length);
    }
    return true;
}

std::optional<std::string> dataWithContentsOfFile(const std::string& path) {
    return readRegularFile(path, std::numeric_limits<std::size_t>::max()).content;
}

std::optional<std::string> dataWithContentsOfFile(const std::string& path, std::size_t limit) {
    BoundedRead read = readRegularFile(path, limit);
    if (read.tooLarge) {
        systemLog("Not read: \"{}\" is larger than {} bytes", path, limit);
    }
    return std::move(read.content);
}

String stringWithContentsOfFile(const std::string& path, std::size_t limit) {
    std::optional<std::string> content = dataWithContentsOfFile(path, limit);
    if (!content || !isValidUtf8(*content)) {
        return std::nullopt;
    }
    return content;
}

} // namespace platform
