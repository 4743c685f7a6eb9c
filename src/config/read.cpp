#include "config/read.hpp"

#include "common/json_read.hpp"
#include "common/messages.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::config {
namespace {

using nlohmann::json;

constexpr RecordField config_fields[] = {
    {"schemaVersion", true}, {"settings", true},    {"activeWorkspaceId", false},
    {"window", true},        {"workspaces", false},
};
constexpr RecordField settings_fields[] = {
    {"fontFamily", true},   {"fontSize", true},       {"lineHeight", true}, {"letterSpacing", true},
    {"cursorStyle", true},  {"cursorBlink", true},    {"theme", true},      {"locale", false},
    {"defaultShell", true}, {"shellArgs", false},     {"defaultCwd", true}, {"scrollback", true},
    {"padding", true},      {"altScreenWheel", true},
};
constexpr RecordField window_fields[] = {{"width", true}, {"height", true}, {"maximized", true}};
constexpr RecordField workspace_fields[] = {
    {"id", true}, {"name", true}, {"root", true}, {"tabs", false}, {"activeTabId", false},
};
constexpr RecordField tab_fields[] = {
    {"id", true}, {"title", false}, {"cwd", false}, {"layout", true}, {"activePaneId", false},
};
constexpr RecordField pane_fields[] = {{"id", true}, {"cwd", false}};
constexpr RecordField split_fields[] = {{"direction", true}, {"ratio", true}, {"children", true}};

/// Reads an array of records, each by `read_one`, appending to `list`.
template <class T, class ReadOne>
Result<void> read_records(const json& value, std::vector<T>& list, ReadOne read_one) {
    return read_sequence(
        value, [&](const json& element) { return assign_to(list.emplace_back(), read_one(element)); });
}

/// Reads a record of the given shape into `record`, which holds the fields' missing values.
/// With `tagged_body`, `value` is a layout node and its body after the tag `type` is read.
template <class Record, class ReadField>
Result<Record> read_into(Record record, const json& value, const RecordShape& shape, ReadField read_field,
                         bool tagged_body = false) {
    const FieldReader reader = [&](std::size_t field, const json& v) { return read_field(record, field, v); };
    auto read =
        tagged_body ? read_tagged_body(value, "type", shape, reader) : read_record(value, shape, reader);
    if (!read) {
        return make_error(std::move(read).error());
    }
    return record;
}

/// The tag of a layout node: the root accepts only the texts; a split's children also accept
/// the variant indexes 0 (pane) and 1 (split).
Result<bool> read_is_split(const json& tag, bool is_child) {
    if (tag.is_string()) {
        const auto& text = tag.get_ref<const std::string&>();
        if (text == "pane" || text == "split") {
            return text == "split";
        }
        return make_error(messages::unknown_variant(text, "pane", "split"));
    }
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

Result<LayoutNode> read_layout(const json& value, bool is_child, int depth);

Result<void> read_children(const json& value, SplitNode& split, int depth) {
    if (!value.is_array()) {
        return make_error(invalid_type(value, "an array of length 2"));
    }
    for (std::size_t i = 0; i < 2 && i < value.size(); ++i) {
        if (auto child = assign_to(*split.children[i], read_layout(value[i], true, depth + 1)); !child) {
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

Result<LayoutNode> read_layout(const json& value, bool is_child, int depth) {
    if (!value.is_object() && !value.is_array()) {
        return make_error(invalid_type(value, "internally tagged enum LayoutNode"));
    }
    if (depth >= max_layout_depth) {
        return make_error(messages::layout_too_deep(max_layout_depth));
    }
    const json* tag = nullptr;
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
    auto is_split = read_is_split(*tag, is_child);
    if (!is_split) {
        return make_error(std::move(is_split).error());
    }

    if (*is_split) {
        return read_into(
            LayoutNode{SplitNode{}}, value, {"SplitNode", split_fields},
            [depth](LayoutNode& node, std::size_t field, const json& v) {
                SplitNode& split = node.split();
                switch (field) {
                case 0:
                    return assign_to(split.direction, read_direction(v));
                case 1:
                    return assign_to(split.ratio, read_f32(v));
                default:
                    return read_children(v, split, depth);
                }
            },
            true);
    }
    return read_into(
        LayoutNode{PaneNode{}}, value, {"PaneNode", pane_fields},
        [](LayoutNode& node, std::size_t field, const json& v) {
            PaneNode& pane = node.pane();
            return field == 0 ? assign_to(pane.id, read_string(v))
                              : assign_to(pane.cwd, read_optional_string(v));
        },
        true);
}

Result<Tab> read_tab(const json& value) {
    return read_into(Tab{}, value, {"Tab", tab_fields}, [](Tab& tab, std::size_t field, const json& v) {
        switch (field) {
        case 0:
            return assign_to(tab.id, read_string(v));
        case 1:
            return assign_to(tab.title, read_optional_string(v));
        case 2:
            return assign_to(tab.cwd, read_optional_string(v));
        case 3:
            return assign_to(tab.layout, read_layout(v, false, 0));
        default:
            return assign_to(tab.active_pane_id, read_optional_string(v));
        }
    });
}

Result<Workspace> read_workspace(const json& value) {
    return read_into(Workspace{}, value, {"Workspace", workspace_fields},
                     [](Workspace& workspace, std::size_t field, const json& v) {
                         switch (field) {
                         case 0:
                             return assign_to(workspace.id, read_string(v));
                         case 1:
                             return assign_to(workspace.name, read_string(v));
                         case 2:
                             return assign_to(workspace.root, read_string(v));
                         case 3:
                             return read_records(v, workspace.tabs, read_tab);
                         default:
                             return assign_to(workspace.active_tab_id, read_optional_string(v));
                         }
                     });
}

Result<WindowState> read_window(const json& value) {
    return read_into(WindowState{}, value, {"WindowState", window_fields},
                     [](WindowState& window, std::size_t field, const json& v) {
                         switch (field) {
                         case 0:
                             return assign_to(window.width, read_u32(v));
                         case 1:
                             return assign_to(window.height, read_u32(v));
                         default:
                             return assign_to(window.maximized, read_bool(v));
                         }
                     });
}

Result<Settings> read_settings(const json& value) {
    Settings missing;
    missing.locale = "system";
    return read_into(std::move(missing), value, {"Settings", settings_fields},
                     [](Settings& s, std::size_t field, const json& v) {
                         switch (field) {
                         case 0:
                             return assign_to(s.font_family, read_string(v));
                         case 1:
                             return assign_to(s.font_size, read_f32(v));
                         case 2:
                             return assign_to(s.line_height, read_f32(v));
                         case 3:
                             return assign_to(s.letter_spacing, read_f32(v));
                         case 4:
                             return assign_to(s.cursor_style, read_string(v));
                         case 5:
                             return assign_to(s.cursor_blink, read_bool(v));
                         case 6:
                             return assign_to(s.theme, read_string(v));
                         case 7:
                             return assign_to(s.locale, read_string(v));
                         case 8:
                             return assign_to(s.default_shell, read_string(v));
                         case 9:
                             return assign_to(s.shell_args, read_string_list(v));
                         case 10:
                             return assign_to(s.default_cwd, read_string(v));
                         case 11:
                             return assign_to(s.scrollback, read_u32(v));
                         case 12:
                             return assign_to(s.padding, read_u32(v));
                         default:
                             return assign_to(s.alt_screen_wheel, read_bool(v));
                         }
                     });
}

} // namespace

Result<ConfigFile> read_config(const json& tree) {
    return read_into(ConfigFile{}, tree, {"ConfigFile", config_fields},
                     [](ConfigFile& config, std::size_t field, const json& v) {
                         switch (field) {
                         case 0:
                             return assign_to(config.schema_version, read_u32(v));
                         case 1:
                             return assign_to(config.settings, read_settings(v));
                         case 2:
                             return assign_to(config.active_workspace_id, read_optional_string(v));
                         case 3:
                             return assign_to(config.window, read_window(v));
                         default:
                             return read_records(v, config.workspaces, read_workspace);
                         }
                     });
}

} // namespace tarnwick::config
