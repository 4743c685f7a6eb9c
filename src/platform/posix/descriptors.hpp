#pragma once
// Within the POSIX implementation: the terminal's spawning side, shared by the terminal and the
// child's start, and descriptors that must survive placing the terminal on 0, 1 and 2.

#include "platform/child_process.hpp"
#include "platform/posix/errors.hpp"
#include "platform/posix/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick::platform {

/// The descriptor of the terminal's spawning side.
struct PtySlave::Handle {
    UniqueFd fd;
};

} // namespace tarnwick::platform

namespace tarnwick::platform::posix {

/// Moves `fd` above the three standard descriptors, so that placing the terminal on 0, 1 and 2 in
/// the child cannot overwrite it.
inline Result<void> keep_above_stdio(UniqueFd& fd) {
    if (fd.get() > STDERR_FILENO) {
        return {};
    }
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
        return last_error();
    }
    fd.reset(moved);
    return {};
}

} // namespace tarnwick::platform::posix
