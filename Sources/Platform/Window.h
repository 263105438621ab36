#pragma once

namespace platform {

// A window of the application. The launcher never opens one; the type exists
// for the application delegate's window reference.
class Window {};

} // namespace platform
