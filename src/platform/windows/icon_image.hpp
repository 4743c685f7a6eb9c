#pragma once
// An icon of the system turned into RGBA bytes.

#include "platform/window_icon.hpp"

#include <windows.h>

namespace tarnwick::platform::win32 {

/// The colour image of `icon` as RGBA; when every alpha byte of it is zero, the alpha comes from
/// the icon's mask (opaque where the mask is clear). Nothing when the icon has no colour image.
std::optional<RgbaImage> rgba_from_icon(HICON icon);

} // namespace tarnwick::platform::win32
