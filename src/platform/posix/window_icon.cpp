#include "platform/window_icon.hpp"

namespace tarnwick::platform {

std::optional<RgbaImage> default_window_icon() {
    return std::nullopt; // Linux executables carry no resources
}

} // namespace tarnwick::platform
