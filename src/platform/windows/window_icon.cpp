/*
 * Gives the program's window icon as RGBA pixels: default_window_icon loads the executable's own
 * icon resource at the system's icon size and passes it to rgba_from_icon, which reads the colour
 * bitmap through bitmap_bytes, reorders each pixel from blue-green-red to red-green-blue and, when
 * no pixel carries alpha, takes transparency from the mask bitmap instead.
 */
#include "platform/window_icon.hpp"

#include "platform/windows/icon_image.hpp"

#include <algorithm>
#include <memory>

namespace tarnwick::platform {
namespace win32 {
namespace {

constexpr WORD default_icon_resource = 32512;

// Lets the bitmaps that GetIconInfo hands to its caller be deleted on every return path of
// rgba_from_icon.
struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { ::DeleteObject(bitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

/// The bitmap's pixels as 32-bit blue, green, red, reserved quadruples, the top row first.
std::optional<std::vector<std::uint8_t>> bitmap_bytes(HBITMAP bitmap, LONG width, LONG height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows; at 32 bits a row is width × 4 bytes, already a
    // multiple of four, so the buffer needs no row padding.
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    HDC screen = ::GetDC(nullptr);
    const int rows =
        ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bytes.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    // GetDIBits gives the number of rows copied, or zero on failure; anything short of the whole
    // bitmap counts as failure.
    if (rows != height) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<RgbaImage> rgba_from_icon(HICON icon) {
    ICONINFO parts{};
    if (icon == nullptr || !::GetIconInfo(icon, &parts)) {
        return std::nullopt;
    }
    const UniqueBitmap colour(parts.hbmColor);
    const UniqueBitmap mask(parts.hbmMask);
    BITMAP shape{};
    if (!colour || ::GetObjectW(colour.get(), sizeof shape, &shape) == 0 || shape.bmWidth <= 0 ||
        shape.bmHeight <= 0) {
        return std::nullopt;
    }
    auto bgra = bitmap_bytes(colour.get(), shape.bmWidth, shape.bmHeight);
    if (!bgra) {
        return std::nullopt;
    }
    RgbaImage image{static_cast<std::uint32_t>(shape.bmWidth), static_cast<std::uint32_t>(shape.bmHeight),
                    std::move(*bgra)};
    auto& pixels = image.pixels;
    // Swaps blue and red in each pixel: stored bytes 10, 20, 30, 0 (B, G, R, A) become 30, 20, 10,
    // 0.
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        std::swap(pixels[at], pixels[at + 2]);
    }
    bool has_alpha = false;
    for (std::size_t at = 3; at < pixels.size() && !has_alpha; at += 4) {
        has_alpha = pixels[at] != 0;
    }
    // When every alpha byte is zero the icon has no alpha of its own: a black mask pixel becomes
    // opaque (255), any other transparent (0), and with no readable mask all pixels are opaque.
    if (!has_alpha) {
        const auto cover = mask ? bitmap_bytes(mask.get(), shape.bmWidth, shape.bmHeight) : std::nullopt;
        for (std::size_t at = 0; at < pixels.size(); at += 4) {
            const bool clear =
                !cover || ((*cover)[at] == 0 && (*cover)[at + 1] == 0 && (*cover)[at + 2] == 0);
            pixels[at + 3] = clear ? 255 : 0;
        }
    }
    return image;
}

} // namespace win32

std::optional<RgbaImage> default_window_icon() {
    int width = ::GetSystemMetrics(SM_CXICON);
    int height = ::GetSystemMetrics(SM_CYICON);
    if (width <= 0 || height <= 0) {
        width = 32;
        height = 32;
    }
    HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                 MAKEINTRESOURCEW(win32::default_icon_resource), IMAGE_ICON,
                                                 width, height, LR_DEFAULTCOLOR));
    if (icon == nullptr) {
        return std::nullopt;
    }
    auto image = win32::rgba_from_icon(icon);
    ::DestroyIcon(icon);
    return image;
}

} // namespace tarnwick::platform
