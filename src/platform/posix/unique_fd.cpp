#include "platform/posix/unique_fd.hpp"

#include <unistd.h>

namespace tarnwick::platform {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) {
        // Linux releases the descriptor even when close reports EINTR, so it is never retried.
        ::close(fd_);
    }
    fd_ = fd;
}

} // namespace tarnwick::platform
