/*
 * Builds POSIX error values and turns them into text; the reason is looked up from the code on
 * each request, not stored.
 */
#include "Platform/Error.h"

#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace platform {

Error Error::posix(int code, std::string path) {
    return Error(posixDomain, code, std::move(path));
}

Error::Error(std::string domain, int code, std::string path)
    : _domain(std::move(domain)), _code(code), _path(std::move(path)) {}

std::string Error::localizedDescription() const {
    char buffer[256];
    // This relies on the GNU strerror_r, which returns the text and may leave the buffer unused.
    return strerror_r(_code, buffer, sizeof buffer);
}

std::string Error::description() const {
    return fmt::format("Error Domain={} Code={} \"{}\" UserInfo={{NSFilePath={}}}", _domain, _code,
                       localizedDescription(), _path);
}

} // namespace platform
