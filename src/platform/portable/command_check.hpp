#pragma once
// Within the platform layer, for both systems: what of a command cannot be handed to the system.

#include "common/result.hpp"
#include "platform/child_process.hpp"

namespace tarnwick::platform::portable {

/// Refuses texts that cannot be handed to the system as they are: a zero byte would cut them
/// short, and a variable name that is empty or holds "=" would set a different variable.
Result<void> check_encodable(const PtyCommand& command);

} // namespace tarnwick::platform::portable
