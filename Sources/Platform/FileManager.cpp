/*
 * Creates folders, tests paths and copies files, reporting failures as Error values built from
 * errno. A copy reads the whole source into memory, writes it to a temporary file beside the
 * destination, sets the mode, and then claims the final name in one step that fails if the name is
 * taken. copyItem removes the temporary file when a later step fails, so the helpers leave it in
 * place.
 */
#include "Platform/FileManager.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/FileReading.h"
#include "Platform/Path.h"

namespace platform {
namespace {

std::optional<Error> makeOneDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) {
        return std::nullopt;
    }
    // Saved at once, because the stat inside isDirectory may overwrite errno. EEXIST is also what
    // mkdir gives when a plain file has the name, hence the second test.
    const int failure = errno;
    if (failure == EEXIST && isDirectory(path)) {
        return std::nullopt;
    }
    return Error::posix(failure, path);
}

// The path itself and each of its ancestors, outermost first ("/" excluded).
std::vector<std::string> pathAndAncestors(const std::string& path) {
    std::vector<std::string> chain;
    // "/a/b" gives "/a", then "/a/b". A relative path ends at the empty string and an absolute one
    // at "/", which is its own parent and would otherwise loop forever.
    for (std::string current = path; !current.empty() && current != "/";
         current = deletingLastPathComponent(current)) {
        chain.insert(chain.begin(), current);
    }
    return chain;
}

std::optional<Error> writeAll(int fd, const std::string& content, const std::string& path) {
    std::size_t written = 0;
    while (written < content.size()) {
        // write may take only part of the data, so each round continues after the bytes already
        // written.
        const ssize_t count = write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return Error::posix(errno, path);
        }
        written += static_cast<std::size_t>(count);
    }
    return std::nullopt;
}

// A new file with a unique name in `folder`, holding `content`.
std::optional<Error> writeTemporary(const std::string& folder, const std::string& content,
                                    mode_t mode, std::string& temporary) {
    // The temporary file goes in the destination's folder because neither a rename nor a hard link
    // can cross file systems. mkostemp replaces the X characters in place.
    std::string pattern = appendingPathComponent(folder, ".copy.XXXXXX");
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return Error::posix(errno, folder);
    }
    // Set only once the file exists: copyItem takes a non-empty name to mean there is a file to
    // remove.
    temporary = pattern;
    std::optional<Error> failure = writeAll(fd, content, temporary);
    // mkostemp creates the file with mode 0600; fchmod sets the wanted mode regardless of the
    // umask.
    if (!failure && fchmod(fd, mode) != 0) {
        failure = Error::posix(errno, temporary);
    }
    // close can report a write error that came late, but it must not hide an earlier failure.
    if (close(fd) != 0 && !failure) {
        failure = Error::posix(errno, temporary);
    }
    return failure;
}

// Gives `temporary` the name `destination` unless something has that name;
// on failure the temporary file is left for the caller to remove.
std::optional<Error> renameWithoutReplacing(const std::string& temporary,
                                            const std::string& destination) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) ==
        0) {
        return std::nullopt;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return Error::posix(errno, destination);
    }
    // The file system knows no such rename; a hard link fails just as surely
    // when the name is taken.
    if (link(temporary.c_str(), destination.c_str()) != 0) {
        return Error::posix(errno, destination);
    }
    // Both names now refer to the same file, so dropping the temporary one keeps the content.
    unlink(temporary.c_str());
    return std::nullopt;
}

} // namespace

std::optional<Error> createDirectory(const std::string& path, bool withIntermediates) {
    if (!withIntermediates) {
        return makeOneDirectory(path);
    }
    // Parents come first, since mkdir needs them. Folders made before a failure stay.
    for (const std::string& folder : pathAndAncestors(path)) {
        if (std::optional<Error> failure = makeOneDirectory(folder)) {
            return failure;
        }
    }
    return std::nullopt;
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

std::optional<Error> copyItem(const std::string& source, const std::string& destination) {
    struct stat existing {};
    // lstat makes even a dangling symbolic link count as taken. This early test only spares a
    // needless copy; the rename settles races.
    if (lstat(destination.c_str(), &existing) == 0) {
        return Error::posix(EEXIST, destination);
    }
    struct stat status {};
    if (stat(source.c_str(), &status) != 0) {
        return Error::posix(errno, source);
    }
    const std::optional<std::string> content = dataWithContentsOfFile(source);
    if (!content) {
        // The read reports no errno, so the code is chosen from the file type: EACCES for a
        // regular file, EINVAL for a folder, for example.
        return Error::posix(S_ISREG(status.st_mode) ? EACCES : EINVAL, source);
    }
    std::string temporary;
    // The mask keeps the permission bits and drops set-user-ID, set-group-ID and sticky: 04755
    // becomes 0755.
    std::optional<Error> failure = writeTemporary(deletingLastPathComponent(destination), *content,
                                                  status.st_mode & 0777, temporary);
    if (!failure) {
        failure = renameWithoutReplacing(temporary, destination);
    }
    if (failure && !temporary.empty()) {
        unlink(temporary.c_str());
    }
    return failure;
}

} // namespace platform
