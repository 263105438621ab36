#include "Platform/StandardStreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void openClosedStandardStreams() {
    // In order, so that the lowest free number open() hands out is the
    // closed stream's own.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            close(opened);
        }
    }
}

} // namespace platform
