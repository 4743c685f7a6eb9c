#pragma once
// The configuration model: user settings, the stored window size and the workspace layout, one
// JSON document shared by the host and the page. Records are plain values; copying a record copies
// everything it owns, layout trees included.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick::config {

/// An owned child node with value semantics: copying copies the pointee, comparing compares it.
template <class T>
class Boxed {
  public:
    Boxed() : value_(std::make_unique<T>()) {}
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) {
            value_ = std::make_unique<T>(*other.value_);
        }
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.value_ == *b.value_; }

  private:
    std::unique_ptr<T> value_;
};

/// How a split's two children share its space: side by side, or one above the other.
enum class SplitDirection { horizontal, vertical };

/// A leaf of a tab's pane tree; its id is also its terminal session's id.
struct PaneNode {
    std::string id;
    std::optional<std::string> cwd;

    friend bool operator==(const PaneNode&, const PaneNode&) = default;
};

struct LayoutNode;

/// An inner node of a pane tree: exactly two children, the first given `ratio` of the extent.
struct SplitNode {
    SplitDirection direction = SplitDirection::horizontal;
    float ratio = 0.5F;
    std::array<Boxed<LayoutNode>, 2> children;

    friend bool operator==(const SplitNode&, const SplitNode&) = default;
};

/// A node of a tab's pane tree: a pane or a split.
struct LayoutNode {
    std::variant<PaneNode, SplitNode> node;

    bool is_pane() const { return node.index() == 0; }
    PaneNode& pane() { return std::get<PaneNode>(node); }
    const PaneNode& pane() const { return std::get<PaneNode>(node); }
    SplitNode& split() { return std::get<SplitNode>(node); }
    const SplitNode& split() const { return std::get<SplitNode>(node); }

    friend bool operator==(const LayoutNode&, const LayoutNode&) = default;
};

struct Tab {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> cwd;
    LayoutNode layout;
    std::optional<std::string> active_pane_id;

    friend bool operator==(const Tab&, const Tab&) = default;
};

struct Workspace {
    std::string id;
    std::string name;
    std::string root;
    std::vector<Tab> tabs;
    std::optional<std::string> active_tab_id;

    friend bool operator==(const Workspace&, const Workspace&) = default;
};

/// The size and state given to the main window when it is set up (stored under the key "window").
struct WindowState {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool maximized = false;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

struct Settings {
    std::string font_family;
    float font_size = 0;
    float line_height = 0;
    float letter_spacing = 0;
    std::string cursor_style;
    bool cursor_blink = false;
    std::string theme;
    std::string locale;
    std::string default_shell;
    std::vector<std::string> shell_args;
    std::string default_cwd;
    std::uint32_t scrollback = 0;
    std::uint32_t padding = 0;
    bool alt_screen_wheel = false;

    friend bool operator==(const Settings&, const Settings&) = default;
};

/// The whole configuration document.
struct ConfigFile {
    std::uint32_t schema_version = 0;
    Settings settings;
    std::optional<std::string> active_workspace_id;
    WindowState window;
    std::vector<Workspace> workspaces;

    friend bool operator==(const ConfigFile&, const ConfigFile&) = default;
};

} // namespace tarnwick::config
