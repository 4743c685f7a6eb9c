#pragma once
// A one-shot thread with a stack of a chosen size, waited for by its creator.

#include "common/result.hpp"

#include <cstddef>
#include <functional>
#include <string_view>

namespace tarnwick::platform {

/// Runs `body` on a new thread with a stack of `stack_bytes` bytes, named `name`, and returns once
/// that thread has ended. Fails, with the system's description, when the thread cannot be created.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                      std::function<void()> body);

} // namespace tarnwick::platform
