#pragma once
// Starting a program in a terminal: what to start, the terminal's spawning side that starts it,
// and the started child, which can be killed and waited for. The child is owned by a move-only
// handle.

#include "common/result.hpp"
#include "platform/unique_fd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::platform {

struct PtyPair;
struct PtySize;

/// What to start in a terminal.
struct PtyCommand {
    /// A path, or a name searched in the PATH of the child's environment.
    std::string program;
    std::vector<std::string> args;
    /// The child's working directory; empty keeps the host's current directory.
    std::string cwd;
    /// Set in this order over the host's own environment; a later setting of a name replaces an
    /// earlier one.
    std::vector<std::pair<std::string, std::string>> env;
};

/// The child process started in a terminal. Dropping the handle does not kill the process; a
/// child that was never waited for is reaped in the background once it ends, so none is left
/// behind as a zombie.
class PtyChild {
  public:
    PtyChild(PtyChild&& other) noexcept;
    PtyChild& operator=(PtyChild&& other) noexcept;
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;
    ~PtyChild();

    std::optional<std::uint32_t> process_id() const;
    /// Ends the process at once. A child already waited for is left alone (its id may be reused).
    Result<void> kill();
    /// Blocks until the process has ended, without a time limit. Gives its exit code, or 128 plus
    /// the signal's number when a signal ended it.
    Result<int> wait();

  private:
    friend class PtySlave;
    explicit PtyChild(int pid) : pid_(pid) {}
    void release();

    int pid_ = -1;
    std::optional<int> exit_code_;
};

/// The spawning side of a terminal: the child's controlling terminal.
class PtySlave {
  public:
    /// Starts `command` with this terminal as its controlling terminal and its standard input,
    /// output and error. A program that cannot be started (not found, not executable, a missing
    /// working directory) is an error naming the command line and the directory.
    Result<PtyChild> spawn(const PtyCommand& command);

  private:
    friend Result<PtyPair> open_pty(PtySize size);
    explicit PtySlave(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
};

} // namespace tarnwick::platform
