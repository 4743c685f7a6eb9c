#pragma once
// Starting a program in a terminal: what to start, the terminal's slave side that starts it,
// and the started child, which can be killed and waited for. The child is owned by a move-only
// object of this layer. Hanging up a terminal ends everything that runs on it.

#include "common/result.hpp"
#include "platform/owned.hpp"

#include <cstdint>
#include <optional>
#include <span>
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
    /// Set in this order over the base environment (`process_environment`); a later setting of a
    /// name replaces an earlier one, names matched as the system matches them.
    std::vector<std::pair<std::string, std::string>> env;
};

/// The child process started in a terminal. Dropping the handle does not kill the process; a
/// child that was never waited for is reaped in the background once it ends, so none is left
/// behind as a zombie.
class PtyChild {
  public:
    PtyChild(PtyChild&&) noexcept = default;
    PtyChild& operator=(PtyChild&&) noexcept = default;
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;
    ~PtyChild() = default;

    std::optional<std::uint32_t> process_id() const;
    /// Ends the process at once. A child already waited for is left alone (its id may be reused).
    Result<void> kill();
    /// Blocks until the process has ended, without a time limit. Gives its exit code; on POSIX
    /// systems 128 plus the signal's number when a signal ended it.
    Result<int> wait();

  private:
    friend class PtySlave;
    friend void hang_up(std::span<PtyChild* const> children);
    // The system's handle of the process and its exit code once waited for, defined by each
    // system's implementation.
    struct Handle;
    explicit PtyChild(Owned<Handle> handle) : handle_(std::move(handle)) {}

    Owned<Handle> handle_;
};

/// Ends everything that runs on the terminals of `children`, as closing those terminals would:
/// each child and every other process of its session, and every process that left the session
/// but still has the terminal as its input, output or error, is sent the hang-up signal and given
/// a short grace (shared by all of them) to end; what is left is killed. Call it while the
/// terminals are still open. The children still have to be waited for; a child already waited
/// for is skipped. On Windows, where closing the pseudo-console ends what runs on it, each child
/// is ended and waited for.
void hang_up(std::span<PtyChild* const> children);

/// The slave side of a terminal: what the child is attached to.
class PtySlave {
  public:
    PtySlave(PtySlave&&) noexcept = default;
    PtySlave& operator=(PtySlave&&) noexcept = default;
    PtySlave(const PtySlave&) = delete;
    PtySlave& operator=(const PtySlave&) = delete;
    ~PtySlave() = default;

    /// Starts `command` attached to this terminal: its controlling terminal and its standard
    /// input, output and error (on Windows the pseudo-console's). A program that cannot be
    /// started (not found, not executable, a missing working directory) is an error naming the
    /// command line and the directory.
    Result<PtyChild> spawn(const PtyCommand& command);

  private:
    friend Result<PtyPair> open_pty(PtySize size);
    // The system's handle of the terminal's slave side (see PtyChild).
    struct Handle;
    explicit PtySlave(Owned<Handle> handle) : handle_(std::move(handle)) {}

    Owned<Handle> handle_;
};

} // namespace tarnwick::platform
