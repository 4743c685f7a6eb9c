#include "platform/fs.hpp"

#include "common/messages.hpp"
#include "platform/posix/errors.hpp"
#include "platform/posix/unique_fd.hpp"

#include <cerrno>
#include <cstdlib>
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

/// Reads from `fd` until its end, appending to `out`.
Result<void> read_fully(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        if (n == 0) {
            return {};
        }
        out.append(buffer, static_cast<std::size_t>(n));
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

Result<std::string> read_file(const std::filesystem::path& path) {
    const UniqueFd fd(open_retrying(path.c_str(), O_RDONLY));
    if (fd.get() < 0) {
        return last_error();
    }
    std::string content;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    if (auto read = read_fully(fd.get(), content); !read) {
        return make_error(std::move(read).error());
    }
    return content;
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
    const UniqueFd source(open_retrying(from.c_str(), O_RDONLY));
    if (source.get() < 0) {
        return last_error();
    }
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) {
        return last_error();
    }
    // Configuration-sized files: read whole, then write, so a failed read leaves `to` alone.
    std::string content;
    if (auto read = read_fully(source.get(), content); !read) {
        return read;
    }
    const UniqueFd target(open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, info.st_mode & 0777));
    if (target.get() < 0) {
        return last_error();
    }
    return write_fully(target.get(), content);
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
    const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        return last_error();
    }
    return OutputFile(std::make_shared<Handle>(fd));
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
