/*
 * Keeps the one application object in a function-local static, which C++ constructs once even when
 * threads race.
 */
#include "Platform/Application.h"

namespace platform {

Application& Application::sharedApplication() {
    static Application shared;
    return shared;
}

} // namespace platform
