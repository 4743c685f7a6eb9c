#include "platform/fs.hpp"

#include "common/messages.hpp"
#include "platform/posix/errors.hpp"
#include "platform/posix/read_link.hpp"
#include "platform/posix/unique_fd.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tarnwick::platform {
namespace {

using posix::last_error;
using posix::system_message;

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

Result<void> write_fully(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

/// A regular file opened, with what fstat said of it at the open.
struct RegularFile {
    UniqueFd fd;
    struct stat info {};
};

/// Opens `path` without waiting for a peer (a FIFO's other end, a device), then requires a regular
/// file: what else stands there could block the later reads and writes or never end.
Result<RegularFile> open_regular(const char* path, int flags, mode_t mode = 0) {
    RegularFile file{UniqueFd(open_retrying(path, flags | O_NONBLOCK | O_NOCTTY, mode))};
    if (!file.fd || ::fstat(file.fd.get(), &file.info) != 0) {
        return last_error();
    }
    if (S_ISDIR(file.info.st_mode)) {
        return make_error(posix::system_message(EISDIR));
    }
    if (!S_ISREG(file.info.st_mode)) {
        return make_error(messages::not_a_regular_file);
    }
    // A regular file ignores the flag; cleared all the same, so what follows reads and writes plainly.
    const int status = ::fcntl(file.fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(file.fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return last_error();
    }
    return file;
}

/// Reads the opened file to its end, at most `max_size` bytes: a file that was larger at the open,
/// or has grown since, is refused before more than that is held in memory.
Result<std::string> read_bounded(const RegularFile& file, std::size_t max_size) {
    if (static_cast<std::uintmax_t>(file.info.st_size) > max_size) {
        return make_error(messages::file_too_large(max_size));
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(file.info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        if (n == 0) {
            return content;
        }
        if (static_cast<std::size_t>(n) > max_size - content.size()) {
            return make_error(messages::file_too_large(max_size));
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

Result<std::filesystem::path> app_config_dir(std::string_view identifier) {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / identifier;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config" / identifier;
    }
    return make_error(messages::no_config_home);
}

bool has_metadata(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

FileKind file_kind(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return FileKind::none;
    }
    return S_ISREG(info.st_mode) ? FileKind::regular : FileKind::other;
}

std::optional<std::filesystem::path> link_target(const std::filesystem::path& path) {
    auto target = posix::read_link(path);
    if (!target) {
        return std::nullopt;
    }
    // Not normalised: ".." after a linked folder leads out of the folder linked to.
    return path.parent_path() / *target;
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size) {
    auto file = open_regular(path.c_str(), O_RDONLY);
    if (!file) {
        return make_error(std::move(file).error());
    }
    return read_bounded(*file, max_size);
}

Result<void> create_directories(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        return make_error(error.message());
    }
    return {};
}

Result<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto source = open_regular(from.c_str(), O_RDONLY);
    if (!source) {
        return make_error(std::move(source).error());
    }
    auto target = open_regular(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, source->info.st_mode & 0777);
    if (!target) {
        return make_error(std::move(target).error());
    }
    // Streamed, and only as far as the size at the open: a file of any size is copied in constant
    // memory, and one that keeps growing cannot keep the copy going.
    auto remaining = static_cast<std::uintmax_t>(source->info.st_size);
    char buffer[65536];
    Result<void> copied;
    while (remaining > 0 && copied) {
        const ssize_t n = ::read(source->fd.get(), buffer,
                                 static_cast<std::size_t>(std::min<std::uintmax_t>(remaining, sizeof buffer)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            copied = last_error();
        } else if (n == 0) {
            break;
        } else {
            remaining -= static_cast<std::uintmax_t>(n);
            copied = write_fully(target->fd.get(), std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }
    if (!copied) {
        (void)::unlink(to.c_str());
    }
    return copied;
}

Result<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return last_error();
    }
    return {};
}

Result<void> sync_directory(const std::filesystem::path& dir) {
    const std::filesystem::path target = dir.empty() ? std::filesystem::path(".") : dir;
    const UniqueFd fd(open_retrying(target.c_str(), O_RDONLY | O_DIRECTORY));
    if (fd.get() < 0) {
        return last_error();
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        return last_error();
    }
    return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) {
        return last_error();
    }
    return {};
}

std::vector<std::string> directory_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
    if (stream == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(stream);
    return names;
}

std::uint32_t process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

struct OutputFile::Handle {
    explicit Handle(int descriptor) : fd(descriptor) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ::close(fd); }
    int fd;
};

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    auto file = open_regular(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!file) {
        return make_error(std::move(file).error());
    }
    return OutputFile(make_owned<Handle>(file->fd.release()));
}

Result<OutputFile> OutputFile::create_like(const std::filesystem::path& path,
                                           const std::filesystem::path& like) {
    struct stat model {};
    if (::stat(like.c_str(), &model) != 0) {
        return create(path);
    }
    // Opened private, so that no one else may open it before it has its mode; fchmod, unlike
    // open, is not narrowed by the umask.
    auto file = open_regular(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!file) {
        return make_error(std::move(file).error());
    }
    // The owner first, since a change of owner may clear bits of the mode. Only root may give a
    // file to another user; for anyone else keeping their own file's owner is what happens anyway.
    [[maybe_unused]] const int owned = ::fchown(file->fd.get(), model.st_uid, model.st_gid);
    if (::fchmod(file->fd.get(), model.st_mode & 0777) != 0) {
        return last_error();
    }
    return OutputFile(make_owned<Handle>(file->fd.release()));
}

Result<void> OutputFile::write_all(std::string_view data) {
    if (!handle_) {
        return make_error(system_message(EBADF));
    }
    return write_fully(handle_->fd, data);
}

Result<void> OutputFile::sync() {
    if (!handle_) {
        return make_error(system_message(EBADF));
    }
    if (::fsync(handle_->fd) != 0) {
        return last_error();
    }
    return {};
}

void OutputFile::close() {
    handle_.reset();
}

} // namespace tarnwick::platform
