#pragma once
// The POSIX child's handle, shared by the code that starts and waits for it and the code that
// hangs up its terminal.

#include "platform/child_process.hpp"

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace tarnwick::platform {

/// The child's process id, the terminal it was started in (its device, to find what else runs
/// there, and its name, to hold it open while that is ended) and, once it has been waited for,
/// its exit code. A child released without having been waited for is reaped in the background.
struct PtyChild::Handle {
    Handle(pid_t child, dev_t child_terminal, std::string child_terminal_name)
        : pid(child), terminal(child_terminal), terminal_name(std::move(child_terminal_name)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle();

    pid_t pid;
    dev_t terminal;
    std::string terminal_name;
    std::optional<int> exit_code;
};

} // namespace tarnwick::platform
