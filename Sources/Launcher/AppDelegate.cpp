/*
 * Keeps a weak window reference behind one mutex: reading it gives an owning pointer, or an empty
 * one once the window is gone.
 */
#include "Launcher/AppDelegate.h"

namespace launcher {

void AppDelegate::applicationDidFinishLaunching() {}

void AppDelegate::applicationWillTerminate() {}

std::shared_ptr<platform::Window> AppDelegate::window() const {
    const std::lock_guard<std::mutex> guard(_windowLock);
    return _window.lock();
}

void AppDelegate::setWindow(const std::shared_ptr<platform::Window>& window) {
    const std::lock_guard<std::mutex> guard(_windowLock);
    _window = window;
}

} // namespace launcher
