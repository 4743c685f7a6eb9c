/*
 * Repairs a ConfigFile in passes that run top down: normalize_config clamps the window size and
 * repairs the settings, then repairs each workspace, which repairs each tab's id and layout tree
 * through normalize_layout before the tab's active pane is checked against that tree's pane ids.
 * Every active reference is fixed only after the list it points into is complete, so a workspace
 * left without tabs first gets a fresh tab with one pane. Blank ids are replaced through new_id
 * with a prefix per kind: "ws", "tab" or "pane".
 */
#include "config/normalize.hpp"

#include "common/path_name.hpp"
#include "common/text.hpp"
#include "config/defaults.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tarnwick::config {
namespace {

constexpr std::array<std::string_view, 3> cursor_styles = {"bar", "underline", "block"};
constexpr std::array<std::string_view, 3> themes = {"system", "tarn-light", "tarn-dark"};
constexpr std::array<std::string_view, 13> locales = {"en", "es", "ar", "hi",      "ru",      "fr",    "pt",
                                                      "de", "ja", "id", "zh-Hans", "zh-Hant", "system"};

/// Clamps a float; infinities go to the nearer bound and NaN stays as it is.
float clamp_float(float value, float low, float high) {
    if (value < low) {
        return low;
    }
    if (value > high) {
        return high;
    }
    return value;
}

template <std::size_t N>
void keep_one_of(std::string& value, const std::array<std::string_view, N>& allowed,
                 std::string_view fallback) {
    // The match is exact and case-sensitive: a theme "Tarn-Dark" is not in the list and becomes
    // "tarn-dark".
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
        value = fallback;
    }
}

void give_id_if_blank(std::string& id, std::string_view prefix) {
    if (is_blank(id)) {
        id = new_id(prefix);
    }
}

/// Points `active` at the first of `ids` unless it already names one of them.
void point_at_existing(std::optional<std::string>& active, const std::vector<std::string>& ids) {
    // With ids {"t1", "t2"}, an active "t9" or none becomes "t1"; with no ids at all, active
    // becomes empty.
    if (!active || std::find(ids.begin(), ids.end(), *active) == ids.end()) {
        active = ids.empty() ? std::nullopt : std::optional<std::string>(ids.front());
    }
}

// In normalize_workspace this recursion only sees trees that normalize_layout has just cut to its
// depth limit.
void collect_into(const LayoutNode& node, std::vector<std::string>& ids) {
    if (node.is_pane()) {
        ids.push_back(node.pane().id);
        return;
    }
    for (const auto& child : node.split().children) {
        collect_into(*child, ids);
    }
}

void normalize_settings(Settings& s) {
    s.font_size = clamp_float(s.font_size, 8, 40);
    s.line_height = clamp_float(s.line_height, 0.8F, 3);
    s.letter_spacing = clamp_float(s.letter_spacing, -2, 6);
    // Scrollback is held between 500 and 200000, so 0 becomes 500; padding is unsigned and only
    // needs an upper bound.
    s.scrollback = std::min(std::max(s.scrollback, 500U), 200000U);
    s.padding = std::min(s.padding, 64U);
    keep_one_of(s.cursor_style, cursor_styles, "bar");
    keep_one_of(s.theme, themes, "tarn-dark");
    keep_one_of(s.locale, locales, "system");
    if (is_blank(s.font_family)) {
        s.font_family = default_font_family;
    }
}

void normalize_workspace(Workspace& workspace) {
    give_id_if_blank(workspace.id, "ws");
    if (is_blank(workspace.name)) {
        workspace.name = path_leaf_name(workspace.root);
    }
    for (Tab& tab : workspace.tabs) {
        give_id_if_blank(tab.id, "tab");
        tab.layout = normalize_layout(std::move(tab.layout), 0);
        // The active pane is checked only after the layout was repaired, since collapsing deep
        // splits drops panes and blank pane ids have just been replaced.
        point_at_existing(tab.active_pane_id, collect_pane_ids(tab.layout));
    }
    // A workspace without tabs gets one tab whose single pane and working directory are the
    // workspace root, so the check below always finds a tab.
    if (workspace.tabs.empty()) {
        Tab tab;
        tab.id = new_id("tab");
        tab.layout = LayoutNode{PaneNode{new_id("pane"), workspace.root}};
        tab.cwd = workspace.root;
        tab.active_pane_id = tab.layout.pane().id;
        workspace.tabs.push_back(std::move(tab));
    }
    std::vector<std::string> tab_ids;
    for (const Tab& tab : workspace.tabs) {
        tab_ids.push_back(tab.id);
    }
    point_at_existing(workspace.active_tab_id, tab_ids);
}

} // namespace

ConfigFile normalize_config(ConfigFile config) {
    normalize_settings(config.settings);
    config.window.width = std::clamp(config.window.width, 520U, 12000U);
    config.window.height = std::clamp(config.window.height, 360U, 12000U);
    std::vector<std::string> workspace_ids;
    for (Workspace& workspace : config.workspaces) {
        normalize_workspace(workspace);
        workspace_ids.push_back(workspace.id);
    }
    point_at_existing(config.active_workspace_id, workspace_ids);
    // Only 0 is raised; any other version is kept as read.
    if (config.schema_version == 0) {
        config.schema_version = 1;
    }
    return config;
}

LayoutNode normalize_layout(LayoutNode node, std::uint32_t depth) {
    // A split deeper than six levels gives way to its first child, and so on down to a pane.
    while (!node.is_pane() && depth > 6) {
        // The first child lives inside node's own split, so it is moved into a local before node
        // is overwritten.
        LayoutNode first = std::move(*node.split().children[0]);
        node = std::move(first);
        ++depth;
    }
    if (node.is_pane()) {
        give_id_if_blank(node.pane().id, "pane");
        return node;
    }
    SplitNode& split = node.split();
    // Checked before clamping, since clamp_float passes NaN through: NaN and both infinities
    // become 0.5, so +inf ends at 0.5, not 0.88.
    if (!std::isfinite(split.ratio)) {
        split.ratio = 0.5F;
    }
    split.ratio = clamp_float(split.ratio, 0.12F, 0.88F);
    // Children lie one level deeper: the children of a split at depth 6 are normalised at depth 7,
    // where any split among them collapses.
    for (auto& child : split.children) {
        *child = normalize_layout(std::move(*child), depth + 1);
    }
    return node;
}

std::vector<std::string> collect_pane_ids(const LayoutNode& node) {
    std::vector<std::string> ids;
    collect_into(node, ids);
    return ids;
}

} // namespace tarnwick::config
