/*
 * Works out the home folder on each call, consulting the user database only when HOME gives
 * nothing.
 */
#include "Platform/HomeDirectory.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::string homeFromUserDatabase() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    int rc = 0;
    // ERANGE means the entry's strings did not fit, so the buffer doubles until they do.
    while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) {
        return "";
    }
    // pw_dir points into the local buffer, so it is copied into the returned string before the
    // buffer goes away.
    return found->pw_dir;
}

} // namespace

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    std::string fromDatabase = homeFromUserDatabase();
    return fromDatabase.empty() ? "/" : fromDatabase;
}

} // namespace platform
