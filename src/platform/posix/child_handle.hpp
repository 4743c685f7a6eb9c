#pragma once
// The POSIX child's handle, shared by the code that starts and waits for it and the code that
// hangs up its terminal.

#include "platform/child_process.hpp"

#include <optional>
#include <sys/types.h>

namespace tarnwick::platform {

/// The child's process id, the terminal it was started in (to find what else runs there) and,
/// once it has been waited for, its exit code. A child released without having been waited for
/// is reaped in the background.
struct PtyChild::Handle {
    Handle(pid_t child, dev_t child_terminal) : pid(child), terminal(child_terminal) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle();

    pid_t pid;
    dev_t terminal;
    std::optional<int> exit_code;
};

} // namespace tarnwick::platform
