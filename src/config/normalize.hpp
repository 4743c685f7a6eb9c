#pragma once
// The repair pass every configuration goes through after it is loaded and before it is written:
// numbers clamped into their ranges, unknown choices replaced by the default, blank ids given new
// ids, layout trees cut to seven levels of splits, and every "active" reference pointed at
// something that exists. It never fails, and applied to its own result it changes nothing.

#include "config/model.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::config {

/// The repaired configuration.
ConfigFile normalize_config(ConfigFile config);

/// The repaired tree whose root lies at `depth` (0 for a tab's root): splits deeper than 6 collapse
/// to their first pane, ratios become finite and lie in 0.12..0.88, blank pane ids get new ids
/// (made left to right).
LayoutNode normalize_layout(LayoutNode node, std::uint32_t depth);

/// The pane ids of a tree, depth first, a split's first child before its second.
std::vector<std::string> collect_pane_ids(const LayoutNode& node);

} // namespace tarnwick::config
