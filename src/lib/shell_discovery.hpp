#pragma once
// Finding shells: the default shell, the home directory and the search of PATH.

namespace tarnwick::host {} // namespace tarnwick::host
