#pragma once
// Within the POSIX implementation: the terminal's slave side, shared by the terminal and the
// child's start.

#include "platform/child_process.hpp"
#include "platform/posix/unique_fd.hpp"

namespace tarnwick::platform {

/// The descriptor of the terminal's slave side.
struct PtySlave::Handle {
    UniqueFd fd;
};

} // namespace tarnwick::platform
