/*
 * Treats paths purely as text: nothing is looked up on disk, and "." and ".." are ordinary
 * components. Results have repeated and trailing slashes removed.
 */
#include "Platform/Path.h"

namespace platform {
namespace {

std::string fixingSlashes(const std::string& path) {
    std::string fixed;
    fixed.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !fixed.empty() && fixed.back() == '/') {
            continue;
        }
        fixed.push_back(c);
    }
    // The size test keeps "/" from becoming empty.
    if (fixed.size() > 1 && fixed.back() == '/') {
        fixed.pop_back();
    }
    return fixed;
}

} // namespace

std::string appendingPathComponent(const std::string& path, const std::string& component) {
    // Joining with an empty path would turn the relative "a" into "/a".
    if (path.empty()) {
        return fixingSlashes(component);
    }
    if (component.empty()) {
        return fixingSlashes(path);
    }
    return fixingSlashes(path + "/" + component);
}

std::string lastPathComponent(const std::string& path) {
    const std::string fixed = fixingSlashes(path);
    if (fixed == "/") {
        return fixed;
    }
    const auto slash = fixed.rfind('/');
    return slash == std::string::npos ? fixed : fixed.substr(slash + 1);
}

std::string deletingLastPathComponent(const std::string& path) {
    const std::string fixed = fixingSlashes(path);
    const auto slash = fixed.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    // A slash at index 0 is the root itself, so "/a" gives "/", and so does "/".
    return slash == 0 ? "/" : fixed.substr(0, slash);
}

} // namespace platform
