#pragma once
// The static description of the application that the build generates from the web build's output,
// tarnwick.conf.json and capabilities/: assets, script hashes, identity, window, policy, permissions.

#include <cstddef>
#include <span>
#include <string_view>

namespace tarnwick::webview {

/// One embedded front-end file, stored Brotli-compressed.
struct EmbeddedAsset {
    std::string_view key;  // the path the page requests, e.g. "/index.html"
    std::string_view role; // "page", "main", "style" or "shell:<module>"
    std::string_view mime;
    std::span<const unsigned char> compressed;
    std::size_t plain_size;
    std::string_view sha256; // standard Base64 of the SHA-256 of the plain bytes
};

/// The hashes of the inline scripts a page may run (none for our page).
struct PageHashes {
    std::string_view page;
    std::span<const std::string_view> hashes;
};

/// The addresses a scoped plug-in operation may be given.
struct UrlScope {
    std::string_view operation;
    std::span<const std::string_view> allow;
    std::span<const std::string_view> deny;
};

/// What the page of the listed windows may ask of the web-view layer's own and plug-in operations.
struct Capability {
    std::string_view description;
    std::string_view origin; // "app": only the page served by the application itself
    std::span<const std::string_view> windows;
    std::span<const std::string_view> allow;
    std::span<const UrlScope> scopes;
};

struct ProductInfo {
    std::string_view name;
    std::string_view version;
    std::string_view identifier;
    std::string_view description;
    std::string_view package_name;
    std::string_view authors;
    std::string_view homepage;
};

struct WindowConfig {
    std::string_view label;
    std::string_view url;
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool center;
    bool dark_theme;
    bool drag_drop_handled_by_shell;
    bool zoom_hotkeys;
    std::string_view additional_browser_args;
};

/// A window icon, as PNG bytes.
struct WindowIcon {
    std::string_view name;
    std::span<const unsigned char> png;
};

struct GeneratedContext {
    ProductInfo product;
    WindowConfig window;
    std::string_view csp; // the policy before the bridge's own origin is appended
    std::span<const EmbeddedAsset> assets;
    std::span<const std::string_view> script_hashes; // sorted, one per script asset
    std::span<const PageHashes> page_hashes;
    std::span<const Capability> capabilities;
    std::span<const WindowIcon> icons; // smallest first
};

/// The one generated context of this build.
const GeneratedContext& generated_context();

} // namespace tarnwick::webview
