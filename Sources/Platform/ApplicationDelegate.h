#pragma once

namespace platform {

// What the application object tells its delegate. Nothing here runs an event
// loop, so these are only ever called by whoever runs one.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual void applicationDidFinishLaunching() = 0;
    virtual void applicationWillTerminate() = 0;
};

} // namespace platform
