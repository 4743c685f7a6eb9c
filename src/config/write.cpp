/*
 * Turns a ConfigFile into JSON text, pretty for the file or compact, appending to a caller's
 * string. JsonEmitter owns the punctuation: callers open and close containers and announce each
 * member with key or each array item with element, and it puts a comma before every item but the
 * first and, in the pretty form, a line break indented by the open containers. The write_*
 * functions walk the model top down in the same key order as the reader's field tables, and an
 * optional string without a value is written as null, never left out.
 */
#include "config/write.hpp"

#include "common/float_text.hpp"
#include "common/json_text.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick::config {
namespace {

/// Writes JSON tokens, placing commas, and in the pretty form line breaks and indentation.
class JsonEmitter {
  public:
    // The emitter appends to the caller's string, which must outlive it.
    JsonEmitter(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    /// Starts a member: the key and its separator; the value follows.
    void key(std::string_view name) {
        // next_item places the comma and line break before the key; the value's own opening
        // bracket, if any, adds neither.
        next_item();
        append_json_string(out_, name);
        out_.append(pretty_ ? ": " : ":");
    }
    /// Starts an element of the array being written.
    void element() { next_item(); }

    void value(std::string_view text) { append_json_string(out_, text); }
    // An exact match for std::string, which would otherwise be ambiguous between the string_view
    // and optional overloads.
    void value(const std::string& text) { append_json_string(out_, text); }
    void value(const std::optional<std::string>& text) {
        if (text) {
            value(*text);
        } else {
            out_.append("null");
        }
    }
    void value(bool flag) { out_.append(flag ? "true" : "false"); }
    void value(std::uint32_t number) { out_.append(std::to_string(number)); }
    void value(float number) { append_f32(out_, number); }

    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

    /// A member whose value is a list, each item written by `write_item`.
    template <class Items, class WriteItem>
    void list(std::string_view name, const Items& items, WriteItem write_item) {
        key(name);
        begin_array();
        for (const auto& item : items) {
            element();
            write_item(item);
        }
        end_array();
    }

  private:
    void open(char bracket) {
        out_.push_back(bracket);
        has_items_.push_back(false);
    }
    // The entry is popped before the line break, so the bracket lines up with its key: the closing
    // brace of settings gets two spaces, like "settings". An empty container closes right after
    // its opening bracket, as "[]".
    void close(char bracket) {
        const bool had_items = has_items_.back();
        has_items_.pop_back();
        if (pretty_ && had_items) {
            line_break();
        }
        out_.push_back(bracket);
    }
    // Needs an open container, since it reads and sets the innermost entry of has_items_.
    void next_item() {
        if (has_items_.back()) {
            out_.push_back(',');
        }
        has_items_.back() = true;
        if (pretty_) {
            line_break();
        }
    }
    void line_break() {
        out_.push_back('\n');
        // Two spaces per open container: a member of settings, inside the top-level object, is
        // indented four.
        out_.append(2 * has_items_.size(), ' ');
    }

    std::string& out_;
    bool pretty_;
    std::vector<bool> has_items_; // one entry per open object or array
};

void write_layout(JsonEmitter& json, const LayoutNode& node) {
    json.begin_object();
    if (node.is_pane()) {
        const PaneNode& pane = node.pane();
        // Literals are wrapped in string_view because a bare character array would convert to bool
        // and pick value(bool).
        json.member("type", std::string_view("pane"));
        json.member("id", pane.id);
        json.member("cwd", pane.cwd);
    } else {
        const SplitNode& split = node.split();
        json.member("type", std::string_view("split"));
        json.member(
            "direction",
            std::string_view(split.direction == SplitDirection::horizontal ? "horizontal" : "vertical"));
        json.member("ratio", split.ratio);
        json.list("children", split.children,
                  [&](const Boxed<LayoutNode>& child) { write_layout(json, *child); });
    }
    json.end_object();
}

void write_tab(JsonEmitter& json, const Tab& tab) {
    json.begin_object();
    json.member("id", tab.id);
    json.member("title", tab.title);
    json.member("cwd", tab.cwd);
    // Nested objects are written as a key followed by their own writer, which opens the object.
    json.key("layout");
    write_layout(json, tab.layout);
    json.member("activePaneId", tab.active_pane_id);
    json.end_object();
}

void write_workspace(JsonEmitter& json, const Workspace& workspace) {
    json.begin_object();
    json.member("id", workspace.id);
    json.member("name", workspace.name);
    json.member("root", workspace.root);
    json.list("tabs", workspace.tabs, [&](const Tab& tab) { write_tab(json, tab); });
    json.member("activeTabId", workspace.active_tab_id);
    json.end_object();
}

void write_settings(JsonEmitter& json, const Settings& s) {
    json.begin_object();
    json.member("fontFamily", s.font_family);
    json.member("fontSize", s.font_size);
    json.member("lineHeight", s.line_height);
    json.member("letterSpacing", s.letter_spacing);
    json.member("cursorStyle", s.cursor_style);
    json.member("cursorBlink", s.cursor_blink);
    json.member("theme", s.theme);
    json.member("locale", s.locale);
    json.member("defaultShell", s.default_shell);
    // list has already called element(), so each argument is written as a bare value.
    json.list("shellArgs", s.shell_args, [&](const std::string& arg) { json.value(arg); });
    json.member("defaultCwd", s.default_cwd);
    json.member("scrollback", s.scrollback);
    json.member("padding", s.padding);
    json.member("altScreenWheel", s.alt_screen_wheel);
    json.end_object();
}

void write_config(std::string& out, const ConfigFile& config, bool pretty) {
    JsonEmitter json(out, pretty);
    json.begin_object();
    json.member("schemaVersion", config.schema_version);
    json.key("settings");
    write_settings(json, config.settings);
    json.member("activeWorkspaceId", config.active_workspace_id);
    json.key("window");
    json.begin_object();
    json.member("width", config.window.width);
    json.member("height", config.window.height);
    json.member("maximized", config.window.maximized);
    json.end_object();
    json.list("workspaces", config.workspaces,
              [&](const Workspace& workspace) { write_workspace(json, workspace); });
    json.end_object();
}

} // namespace

std::string write_config_pretty(const ConfigFile& config) {
    std::string out;
    write_config(out, config, true);
    return out;
}

// The compact text is the same walk without line breaks or spaces after colons.
std::string write_config_compact(const ConfigFile& config) {
    std::string out;
    append_config_compact(out, config);
    return out;
}

void append_config_compact(std::string& out, const ConfigFile& config) {
    write_config(out, config, false);
}

} // namespace tarnwick::config
