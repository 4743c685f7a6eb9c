/*
 * Reads each record by handing read_into a starting record and a table of RecordField entries,
 * each a JSON key, a flag and a reader; read_record, or read_tagged_body for layout nodes, fills
 * the record from them. Nested records are read by field readers that call the next level's
 * reader, so control runs from the ConfigFile fields down through settings, window and workspaces
 * to tabs and their layout trees, whose recursion carries its depth. The first error at any level
 * becomes the result of the whole read, and the partly filled record is dropped. The starting
 * record supplies what absent fields keep.
 */
#include "config/read.hpp"

#include "common/json_read.hpp"
#include "common/messages.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::config {
namespace {

using nlohmann::json;

/// Reads an array of records, each by `read_one`, appending to `list`.
template <class T, class ReadOne>
Result<void> read_records(const json& value, std::vector<T>& list, ReadOne read_one) {
    // Each element first gets a new default-constructed slot at the end of list, and read_one's
    // result is passed to assign_to for that slot.
    return read_sequence(
        value, [&](const json& element) { return assign_to(list.emplace_back(), read_one(element)); });
}

/// Reads a record of the given shape into `record`, which holds the fields' missing values.
/// With `tagged_body`, `value` is a layout node and its body after the tag `type` is read.
template <class Record>
Result<Record> read_into(Record record, const json& value, const RecordShape<Record>& shape,
                         bool tagged_body = false) {
    // Layout nodes read their fields through read_tagged_body with the tag key "type"; every other
    // record goes through read_record.
    auto read =
        tagged_body ? read_tagged_body(value, "type", shape, record) : read_record(value, shape, record);
    if (!read) {
        return make_error(std::move(read).error());
    }
    return record;
}

/// The tag of a layout node: the root accepts only the texts; a split's children also accept
/// the variant indexes 0 (pane) and 1 (split).
Result<bool> read_is_split(const json& tag, bool is_child) {
    // A text tag is accepted at any level and compared exactly, so "Pane" is an unknown variant.
    if (tag.is_string()) {
        const auto& text = tag.get_ref<const std::string&>();
        if (text == "pane" || text == "split") {
            return text == "split";
        }
        return make_error(messages::unknown_variant(text, "pane", "split"));
    }
    // Only children take numbers: 0 reads as a pane, 1 as a split, 5 gives the invalid-value
    // message; a negative or fractional number is not unsigned and falls through to the type
    // error.
    if (is_child && tag.is_number_unsigned()) {
        const auto index = tag.get<std::uint64_t>();
        if (index < 2) {
            return index == 1;
        }
        return make_error(
            messages::invalid_value("integer `" + std::to_string(index) + "`", "variant index 0 <= i < 2"));
    }
    return make_error(invalid_type(tag, "variant identifier"));
}

Result<SplitDirection> read_direction(const json& value) {
    const auto from_text = [](const std::string& text) -> Result<SplitDirection> {
        if (text == "horizontal") {
            return SplitDirection::horizontal;
        }
        if (text == "vertical") {
            return SplitDirection::vertical;
        }
        return make_error(messages::unknown_variant(text, "horizontal", "vertical"));
    };
    if (value.is_string()) {
        return from_text(value.get_ref<const std::string&>());
    }
    if (value.is_object()) {
        // The externally tagged form of a unit variant: {"vertical": null}.
        if (value.size() != 1) {
            return make_error(messages::invalid_value("map", "map with a single key"));
        }
        auto direction = from_text(value.begin().key());
        if (!direction) {
            return direction;
        }
        const json& unit = value.begin().value();
        if (!unit.is_null() && !(unit.is_object() && unit.empty())) {
            return make_error(invalid_type(unit, "unit"));
        }
        return direction;
    }
    return make_error(invalid_type(value, "string or map"));
}

// Declared ahead because read_children, used in split_fields, recurses into it.
Result<LayoutNode> read_layout(const json& value, bool is_child, int depth);

/// A split node's body while it is read: the node, and how deep it lies, for its children.
struct SplitBody {
    SplitNode split;
    // The depth of the split node itself; its children are read at depth + 1.
    int depth = 0;
};

Result<void> read_children(SplitBody& body, const json& value) {
    if (!value.is_array()) {
        return make_error(invalid_type(value, "an array of length 2"));
    }
    // The elements present are read before the length is checked, so an error inside a child is
    // reported ahead of a wrong length: [pane] reads one pane and then fails with length 1, [pane,
    // pane, pane] reads two and then fails.
    for (std::size_t i = 0; i < 2 && i < value.size(); ++i) {
        // Each child is read into the split's existing slot at that index, one level deeper than
        // the split.
        if (auto child = assign_to(*body.split.children[i], read_layout(value[i], true, body.depth + 1));
            !child) {
            return child;
        }
    }
    if (value.size() < 2) {
        return make_error(messages::invalid_length(value.size(), "an array of length 2"));
    }
    if (value.size() > 2) {
        return make_error(messages::invalid_length(value.size(), "2 elements in sequence"));
    }
    return {};
}

constexpr RecordField<SplitBody> split_fields[] = {
    {"direction", true,
     [](SplitBody& body, const json& v) { return assign_to(body.split.direction, read_direction(v)); }},
    {"ratio", true, [](SplitBody& body, const json& v) { return assign_to(body.split.ratio, read_f32(v)); }},
    {"children", true, read_children},
};
constexpr RecordField<PaneNode> pane_fields[] = {
    {"id", true, read_member<&PaneNode::id, read_string>},
    {"cwd", false, read_member<&PaneNode::cwd, read_optional_string>},
};

Result<LayoutNode> read_layout(const json& value, bool is_child, int depth) {
    if (!value.is_object() && !value.is_array()) {
        return make_error(invalid_type(value, "internally tagged enum LayoutNode"));
    }
    // The root is read at depth 0, so a node at depth 999 is still read and one at 1000 is
    // refused; the type check comes first.
    if (depth >= max_layout_depth) {
        return make_error(messages::layout_too_deep(max_layout_depth));
    }
    const json* tag = nullptr;
    // An object may carry "type" among any of its members; an array carries its tag first. An
    // empty array or an object without "type" has no tag.
    if (value.is_object()) {
        if (const auto found = value.find("type"); found != value.end()) {
            tag = &*found;
        }
    } else if (!value.empty()) {
        tag = &value[0];
    }
    if (tag == nullptr) {
        return make_error(messages::missing_field("type"));
    }
    // The tag is decided before any body field is read, so its error comes before any field error.
    auto is_split = read_is_split(*tag, is_child);
    if (!is_split) {
        return make_error(std::move(is_split).error());
    }

    if (*is_split) {
        // The node's depth travels in SplitBody so that read_children can pass depth + 1 to each
        // child.
        auto body = read_into(SplitBody{{}, depth}, value, {"SplitNode", split_fields}, true);
        if (!body) {
            return make_error(std::move(body).error());
        }
        return LayoutNode{std::move(body->split)};
    }
    auto pane = read_into(PaneNode{}, value, {"PaneNode", pane_fields}, true);
    if (!pane) {
        return make_error(std::move(pane).error());
    }
    return LayoutNode{std::move(*pane)};
}

constexpr RecordField<Tab> tab_fields[] = {
    {"id", true, read_member<&Tab::id, read_string>},
    {"title", false, read_member<&Tab::title, read_optional_string>},
    {"cwd", false, read_member<&Tab::cwd, read_optional_string>},
    {"layout", true, [](Tab& tab, const json& v) { return assign_to(tab.layout, read_layout(v, false, 0)); }},
    {"activePaneId", false, read_member<&Tab::active_pane_id, read_optional_string>},
};

Result<Tab> read_tab(const json& value) {
    return read_into(Tab{}, value, {"Tab", tab_fields});
}

constexpr RecordField<Workspace> workspace_fields[] = {
    {"id", true, read_member<&Workspace::id, read_string>},
    {"name", true, read_member<&Workspace::name, read_string>},
    {"root", true, read_member<&Workspace::root, read_string>},
    {"tabs", false,
     [](Workspace& workspace, const json& v) { return read_records(v, workspace.tabs, read_tab); }},
    {"activeTabId", false, read_member<&Workspace::active_tab_id, read_optional_string>},
};

Result<Workspace> read_workspace(const json& value) {
    return read_into(Workspace{}, value, {"Workspace", workspace_fields});
}

constexpr RecordField<WindowState> window_fields[] = {
    {"width", true, read_member<&WindowState::width, read_u32>},
    {"height", true, read_member<&WindowState::height, read_u32>},
    {"maximized", true, read_member<&WindowState::maximized, read_bool>},
};

Result<WindowState> read_window(const json& value) {
    return read_into(WindowState{}, value, {"WindowState", window_fields});
}

constexpr RecordField<Settings> settings_fields[] = {
    {"fontFamily", true, read_member<&Settings::font_family, read_string>},
    {"fontSize", true, read_member<&Settings::font_size, read_f32>},
    {"lineHeight", true, read_member<&Settings::line_height, read_f32>},
    {"letterSpacing", true, read_member<&Settings::letter_spacing, read_f32>},
    {"cursorStyle", true, read_member<&Settings::cursor_style, read_string>},
    {"cursorBlink", true, read_member<&Settings::cursor_blink, read_bool>},
    {"theme", true, read_member<&Settings::theme, read_string>},
    {"locale", false, read_member<&Settings::locale, read_string>},
    {"defaultShell", true, read_member<&Settings::default_shell, read_string>},
    {"shellArgs", false, read_member<&Settings::shell_args, read_string_list>},
    {"defaultCwd", true, read_member<&Settings::default_cwd, read_string>},
    {"scrollback", true, read_member<&Settings::scrollback, read_u32>},
    {"padding", true, read_member<&Settings::padding, read_u32>},
    {"altScreenWheel", true, read_member<&Settings::alt_screen_wheel, read_bool>},
};

Result<Settings> read_settings(const json& value) {
    // Settings without a "locale" key end with "system"; shellArgs, when absent, keeps the value
    // of a default-constructed Settings.
    Settings missing;
    missing.locale = "system";
    return read_into(std::move(missing), value, {"Settings", settings_fields});
}

constexpr RecordField<ConfigFile> config_fields[] = {
    {"schemaVersion", true, read_member<&ConfigFile::schema_version, read_u32>},
    {"settings", true, read_member<&ConfigFile::settings, read_settings>},
    {"activeWorkspaceId", false, read_member<&ConfigFile::active_workspace_id, read_optional_string>},
    {"window", true, read_member<&ConfigFile::window, read_window>},
    {"workspaces", false,
     [](ConfigFile& config, const json& v) { return read_records(v, config.workspaces, read_workspace); }},
};

} // namespace

Result<ConfigFile> read_config(const json& tree) {
    return read_into(ConfigFile{}, tree, {"ConfigFile", config_fields});
}

} // namespace tarnwick::config
