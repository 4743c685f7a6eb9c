#pragma once
// Turning a parsed JSON tree into a ConfigFile, with one English message for the first thing that
// does not fit. The same rules serve the file's tree (after missing keys were filled in from the
// defaults) and the page's `config` argument of a save.

#include "common/result.hpp"
#include "config/model.hpp"

#include <nlohmann/json_fwd.hpp>

namespace tarnwick::config {

/// Layout trees nested deeper than this are refused ("layout nested deeper than 1000 levels")
/// rather than read by a recursion that could exhaust the stack; normalisation keeps seven levels.
inline constexpr int max_layout_depth = 1000;

/// Reads a ConfigFile from `tree`. Pure: no state, changes nothing, callable from any thread.
/// Every record may be an object (members in key-byte order, unknown keys skipped) or an array of
/// its field values; layout nodes carry their tag in `type`. See json_read.hpp for the messages.
Result<ConfigFile> read_config(const nlohmann::json& tree);

} // namespace tarnwick::config
