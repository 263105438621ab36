#pragma once

#include <string>

namespace platform {

// Joins a path and one component with exactly one separator between them.
// Repeated separators collapse to one and trailing ones are dropped, except
// for the root itself: "/tmp/" + "logs/" gives "/tmp/logs", "" + "a" gives "a".
std::string appendingPathComponent(const std::string& path, const std::string& component);

// The last component of a path, trailing separators ignored: "/a/b/" gives "b".
std::string lastPathComponent(const std::string& path);

// The path without its last component: "/a/b" gives "/a", "/a" gives "/",
// "a" gives "".
std::string deletingLastPathComponent(const std::string& path);

} // namespace platform
