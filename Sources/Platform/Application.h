#pragma once

namespace platform {

// The process's application object. It is created on first use; there is no
// event loop, and nothing here runs one.
class Application {
public:
    static Application& sharedApplication();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    Application() = default;
};

} // namespace platform
