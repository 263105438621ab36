#pragma once

#include <string>

namespace platform {

// The current user's home folder: HOME when it is set and not empty, else the
// user database's entry for the real user id, else "/" so that paths formed
// from it stay absolute.
std::string homeDirectory();

} // namespace platform
