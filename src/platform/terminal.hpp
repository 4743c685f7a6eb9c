#pragma once
// A pseudo-terminal with one child process in it: open a terminal of a size, start a command on
// its spawning side, read its output and write its input on the controlling side, resize it, and
// kill and wait for the child. Every descriptor and the child are owned by move-only handles, so
// dropping them releases everything.

#include "common/result.hpp"
#include "platform/unique_fd.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::platform {

/// A terminal size in character cells.
struct PtySize {
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
};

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

struct PtyPair;

namespace detail {
struct PtyShutdown;
}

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

/// An independent reader of a terminal's output, for use on another thread.
class PtyReader {
  public:
    /// Blocks until output is there and copies up to `size` bytes of it into `buffer`. Gives 0,
    /// or the error of the closed terminal, once its output has ended: when every holder of the
    /// spawning side has gone, or when the controlling side has been dropped (also while this
    /// reader is blocked).
    Result<std::size_t> read(char* buffer, std::size_t size);

  private:
    friend class PtyMaster;
    PtyReader(UniqueFd fd, std::shared_ptr<detail::PtyShutdown> shutdown);

    UniqueFd fd_;
    std::shared_ptr<detail::PtyShutdown> shutdown_;
};

/// The terminal's input: what is written here reaches the child as typed input.
class PtyWriter {
  public:
    /// Writes what the terminal takes now, without waiting; gives the number of bytes written,
    /// 0 when its input is full.
    Result<std::size_t> write_some(std::string_view bytes);
    /// Writes every byte, as many writes as it takes, waiting while the terminal's input is full.
    /// Fails once the controlling side has been dropped, or while the input is full and nothing
    /// holds the spawning side any more (nothing will ever read it).
    Result<void> write_all(std::string_view bytes);
    /// Writes go straight to the terminal, so there is nothing to flush; kept so callers can ask.
    Result<void> flush();

  private:
    friend class PtyMaster;
    PtyWriter(UniqueFd fd, std::shared_ptr<detail::PtyShutdown> shutdown);

    UniqueFd fd_;
    std::shared_ptr<detail::PtyShutdown> shutdown_;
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

/// The controlling side of a terminal. While it (or a spawning side) lives, the terminal lives;
/// dropping it ends the output of every reader cloned from it.
class PtyMaster {
  public:
    PtyMaster(PtyMaster&& other) noexcept = default;
    PtyMaster& operator=(PtyMaster&& other) noexcept;
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;
    ~PtyMaster();

    Result<PtyReader> clone_reader() const;
    /// The terminal's input writer; it can be taken once.
    Result<PtyWriter> take_writer();
    Result<void> resize(PtySize size);

  private:
    friend Result<PtyPair> open_pty(PtySize size);
    PtyMaster(UniqueFd fd, std::shared_ptr<detail::PtyShutdown> shutdown);
    void shut_down();

    UniqueFd fd_;
    std::shared_ptr<detail::PtyShutdown> shutdown_;
    bool writer_taken_ = false;
};

/// Both sides of a newly opened terminal.
struct PtyPair {
    PtyMaster master;
    PtySlave slave;
};

/// Opens a terminal of `size` cells (the caller makes sure neither is 0).
Result<PtyPair> open_pty(PtySize size);

} // namespace tarnwick::platform
