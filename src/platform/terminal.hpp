#pragma once
// A pseudo-terminal: open a terminal of a size, read its output and write its input on the
// controlling side, and resize it; its spawning side starts the child (see child_process.hpp).
// Every descriptor is owned by a move-only handle, so dropping them releases everything.

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "platform/unique_fd.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tarnwick::platform {

/// A terminal size in character cells.
struct PtySize {
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
};

namespace detail {
struct PtyShutdown;

/// One descriptor of a terminal's controlling side, and the signal, shared by all of them, that
/// the controlling side has been dropped.
struct PtyEndpoint {
    UniqueFd fd;
    std::shared_ptr<PtyShutdown> shutdown;
};
} // namespace detail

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
    explicit PtyReader(detail::PtyEndpoint end) : end_(std::move(end)) {}

    detail::PtyEndpoint end_;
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
    explicit PtyWriter(detail::PtyEndpoint end) : end_(std::move(end)) {}

    detail::PtyEndpoint end_;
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
    explicit PtyMaster(detail::PtyEndpoint end) : end_(std::move(end)) {}
    void shut_down();

    detail::PtyEndpoint end_;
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
