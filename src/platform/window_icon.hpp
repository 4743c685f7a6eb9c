#pragma once
// The icon a window of the program shows when it is given none of its own.

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick::platform {

/// A picture as rows of red, green, blue and alpha bytes, the top row first.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes
};

/// The executable's icon resource 32512 at the system's large-icon size (32 by 32 when the system
/// gives none), as RGBA; an icon drawn without alpha takes its transparency from its mask. Nothing
/// when the icon cannot be loaded or has no colour image, and nothing on systems whose executables
/// carry no icon resource (on Linux the window takes its icons from the PNGs of icons/).
std::optional<RgbaImage> default_window_icon();

} // namespace tarnwick::platform
