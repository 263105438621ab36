#pragma once

#include <string>

namespace platform {

// What a failed file or process operation reports: the error domain, its code
// (an errno value in the POSIX domain) and the path involved, like NSError.
class Error {
public:
    static constexpr const char* posixDomain = "NSPOSIXErrorDomain";

    // An error of the POSIX domain for errno value `code` at `path`.
    static Error posix(int code, std::string path);

    const std::string& domain() const { return _domain; }
    int code() const { return _code; }
    const std::string& path() const { return _path; }

    // The reason alone, e.g. "Not a directory".
    std::string localizedDescription() const;

    // The full text form, as the system log shows an error object:
    // Error Domain=NSPOSIXErrorDomain Code=20 "Not a directory" UserInfo={NSFilePath=/x}
    std::string description() const;

private:
    Error(std::string domain, int code, std::string path);

    std::string _domain;
    int _code;
    std::string _path;
};

} // namespace platform
