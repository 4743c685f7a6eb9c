#pragma once
// Reading the `options` argument of pty_spawn, in its object or its array form.

#include "common/result.hpp"
#include "pty/spawn.hpp"

#include <nlohmann/json_fwd.hpp>

namespace tarnwick::host {

/// SpawnOptions from the page's JSON value: an object (members in key-byte order, unknown keys
/// skipped, `id` required) or an array of up to eight values in the order id, shell, args, cwd,
/// theme, cols, rows, env. Missing members keep the defaults (cols 80, rows 24, empty args and env).
/// The error is the JSON reader's message.
Result<pty::SpawnOptions> read_spawn_options(const nlohmann::json& value);

} // namespace tarnwick::host
