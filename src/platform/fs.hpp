#pragma once
// File services of the operating system: reading, copying and atomically replacing files with
// flushes to the device, creating directories, listing and removing, and the per-user configuration
// folder. Every error text is the system's own description of the failure, or one of the
// platform's texts in common/messages.hpp. Files are opened without ever waiting: a path that
// names anything but a regular file (a FIFO, a device) is refused rather than read or written.

#include "common/result.hpp"
#include "platform/owned.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::platform {

/// The per-user application-configuration directory for `identifier`: the roaming application-data
/// folder on Windows; elsewhere `$XDG_CONFIG_HOME` when it is an absolute path, else `$HOME/.config`;
/// joined with `identifier`. The directory is not created. An error when no folder can be found.
Result<std::filesystem::path> app_config_dir(std::string_view identifier);

/// Whether the file system gives metadata for `path`, links followed (false for a missing file).
bool has_metadata(const std::filesystem::path& path);

/// What `path` names, links followed: a regular file, something else (a folder, a device, a
/// FIFO), or nothing that can be reached.
enum class FileKind { none, regular, other };
FileKind file_kind(const std::filesystem::path& path);

/// Where the symbolic link at `path` points: its target, a relative one taken from the link's
/// folder as the system takes it. None when `path` names no link (a file, a folder, nothing).
std::optional<std::filesystem::path> link_target(const std::filesystem::path& path);

/// The whole content of the regular file at `path`, as bytes; refused when it holds more than
/// `max_size` bytes.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size);

/// Creates `dir` together with any missing ancestors; an existing directory is success.
Result<void> create_directories(const std::filesystem::path& dir);

/// Copies what the regular file `from` holds at the open, of any size, to `to`, replacing a regular
/// file already there; a copy that fails part-way is removed. Not flushed.
Result<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Renames `from` to `to` within one file system; an existing file at `to` is replaced atomically,
/// so `to` names either the old or the new file at every moment. Fails when the old file cannot be
/// replaced (read-only, say, where the system protects such files from replacement).
Result<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Flushes the directory's entries (a rename into it, say) to the device. File systems that cannot
/// flush a directory count as success.
Result<void> sync_directory(const std::filesystem::path& dir);

/// Removes the file at `path`.
Result<void> remove_file(const std::filesystem::path& path);

/// The names in the directory `dir`, in no particular order; empty when it cannot be read.
std::vector<std::string> directory_names(const std::filesystem::path& dir);

/// The id of this process.
std::uint32_t process_id();

/// A file opened for writing, created or emptied; closed when dropped.
class OutputFile {
  public:
    /// Creates the file at `path`, or empties the regular file already there.
    static Result<OutputFile> create(const std::filesystem::path& path);
    /// Creates the file as `create` does and, when the file `like` exists, gives it the permission
    /// bits of `like` before anything is written, and its owner where this process may: a file
    /// kept private stays private when it is replaced. Windows has no such bits: there the new
    /// file takes the access list that its folder passes on.
    static Result<OutputFile> create_like(const std::filesystem::path& path,
                                          const std::filesystem::path& like);

    OutputFile(OutputFile&& other) noexcept = default;
    OutputFile& operator=(OutputFile&& other) noexcept = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() = default;

    /// Writes all of `data` at the current position.
    Result<void> write_all(std::string_view data);
    /// Flushes the file's content and metadata to the storage device.
    Result<void> sync();
    /// Closes the file now (dropping it does the same).
    void close();

  private:
    // The system's handle of the open file, closed by its own destructor; defined by each system's
    // implementation.
    struct Handle;
    explicit OutputFile(Owned<Handle> handle) : handle_(std::move(handle)) {}
    Owned<Handle> handle_;
};

/// Flushes `file`'s content and metadata to the storage device (OutputFile::sync).
inline Result<void> sync_file(OutputFile& file) {
    return file.sync();
}

/// How a file written to take another's place is flushed before it does: sync_file, or a
/// stand-in that a test gives, to make the flush fail or to see what the folder holds then.
using FileSync = std::function<Result<void>(OutputFile& file)>;

} // namespace tarnwick::platform
