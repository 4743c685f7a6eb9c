#pragma once
// A pseudo-terminal: open a terminal of a size, read its output and write its input on the
// master side, and resize it; its slave side starts the child (see child_process.hpp).
// Every handle of the system is owned by a move-only object of this layer, so dropping them
// releases everything.

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "platform/owned.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tarnwick::platform {

/// A terminal size in character cells.
struct PtySize {
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
};

/// An independent reader of a terminal's output, for use on another thread.
class PtyReader {
  public:
    PtyReader(PtyReader&&) noexcept = default;
    PtyReader& operator=(PtyReader&&) noexcept = default;
    PtyReader(const PtyReader&) = delete;
    PtyReader& operator=(const PtyReader&) = delete;
    ~PtyReader() = default;

    /// Blocks until output is there and copies up to `size` bytes of it into `buffer`. Gives 0,
    /// or the error of the closed terminal, once its output has ended: when the master side
    /// has been dropped (also while this reader is blocked), and, where the system ends a
    /// terminal's output with its last program, when every holder of the slave side has gone.
    Result<std::size_t> read(char* buffer, std::size_t size);

  private:
    friend class PtyMaster;
    // The system's end of the output and the signal that the master side has gone, defined by
    // each system's implementation.
    struct Handle;
    explicit PtyReader(Owned<Handle> handle) : handle_(std::move(handle)) {}

    Owned<Handle> handle_;
};

/// The terminal's input: what is written here reaches the child as typed input.
class PtyWriter {
  public:
    PtyWriter(PtyWriter&&) noexcept = default;
    PtyWriter& operator=(PtyWriter&&) noexcept = default;
    PtyWriter(const PtyWriter&) = delete;
    PtyWriter& operator=(const PtyWriter&) = delete;
    ~PtyWriter() = default;

    /// Writes what the terminal takes now, without waiting; gives the number of bytes written,
    /// 0 when its input is full.
    Result<std::size_t> write_some(std::string_view bytes);
    /// Writes every byte, as many writes as it takes, waiting while the terminal's input is full.
    /// Fails once the master side has been dropped, or while the input is full and nothing
    /// will ever read it (no program holds the terminal any more).
    Result<void> write_all(std::string_view bytes);
    /// Writes go straight to the terminal, so there is nothing to flush; kept so callers can ask.
    Result<void> flush();

  private:
    friend class PtyMaster;
    // The system's end of the input and the signal that the master side has gone (see PtyReader).
    struct Handle;
    explicit PtyWriter(Owned<Handle> handle) : handle_(std::move(handle)) {}

    Owned<Handle> handle_;
};

/// The master side of a terminal. While it (or a slave side) lives, the terminal lives;
/// dropping it ends the output of every reader cloned from it and every write still waiting.
class PtyMaster {
  public:
    PtyMaster(PtyMaster&&) noexcept = default;
    PtyMaster& operator=(PtyMaster&&) noexcept = default;
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;
    ~PtyMaster() = default;

    Result<PtyReader> clone_reader() const;
    /// The terminal's input writer; it can be taken once.
    Result<PtyWriter> take_writer();
    Result<void> resize(PtySize size);

  private:
    friend Result<PtyPair> open_pty(PtySize size);
    // The system's handles of the terminal, which close it and signal its readers and writer when
    // released (see PtyReader).
    struct Handle;
    explicit PtyMaster(Owned<Handle> handle) : handle_(std::move(handle)) {}

    Owned<Handle> handle_;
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
