/*
 * Walks environ up to its null terminator and copies each entry, so later changes to the
 * environment leave the result alone.
 */
#include "Platform/Environment.h"

#include <unistd.h>

namespace platform {

std::vector<std::string> processEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

} // namespace platform
