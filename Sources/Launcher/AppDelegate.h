#pragma once

#include <memory>
#include <mutex>

#include "Platform/ApplicationDelegate.h"
#include "Platform/Window.h"

namespace launcher {

// The application's delegate. The launcher never creates one nor runs the
// event loop that would call it; it is kept for the application's shape.
// `window` is a weak reference, read and written atomically.
class AppDelegate : public platform::ApplicationDelegate {
public:
    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;

    std::shared_ptr<platform::Window> window() const;
    void setWindow(const std::shared_ptr<platform::Window>& window);

private:
    mutable std::mutex _windowLock;
    std::weak_ptr<platform::Window> _window;
};

} // namespace launcher
