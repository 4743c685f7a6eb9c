#pragma once
// Starting a program in a terminal: what to start, the terminal's slave side that starts it,
// and the started child, which can be killed and waited for. The child is owned by a move-only
// object of this layer. Hanging up a terminal ends everything that runs on it.

#include "common/result.hpp"
#include "platform/owned.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::platform {

struct PtyPair;
struct PtySize;
class HangUp;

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
    friend HangUp hang_up(std::vector<PtyChild> children);
    // The system's handle of the process and its exit code once waited for, defined by each
    // system's implementation.
    struct Handle;
    explicit PtyChild(Owned<Handle> handle) : handle_(std::move(handle)) {}

    Owned<Handle> handle_;
};

/// A hang-up under way (see hang_up). Copies share it; dropping them does not stop it.
class HangUp {
  public:
    /// Waits, at most `limit`, until the hang-up has done all it does to the processes: each has
    /// ended, or has been sent the last kill. A process that may not be signalled, or that waits
    /// in the system where no signal reaches it, can outlive that. True when it had done so.
    bool wait_for(std::chrono::milliseconds limit) const;

    /// Its progress, shared with the thread that finishes it (defined in portable/).
    struct State;
    explicit HangUp(std::shared_ptr<State> state) : state_(std::move(state)) {}

  private:
    std::shared_ptr<State> state_;
};

/// Ends everything that runs on the terminals of `children`, as closing those terminals would:
/// each child and every other process of its session, and every process that left the session
/// but still has the terminal as its input, output or error, is sent the hang-up signal and given
/// a short grace (shared by all of them) to end; what is left is killed. Call it while the
/// terminals are still open. It returns once the hang-up signal is sent, so that the terminals may
/// be closed at once (which hangs them up too); the grace and the kill go on on a thread of their
/// own ("pty-hang-up"), which holds each terminal's number and each child's process id (the id of
/// its session, which the kill looks for) until it is done, and then releases each child to be
/// reaped once it ends. On Windows, where closing the pseudo-console ends what runs on it, each
/// child is ended at once and waited for on that thread.
HangUp hang_up(std::vector<PtyChild> children);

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
