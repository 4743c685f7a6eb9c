#include "platform/open_url.hpp"

#include "platform/posix/errors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::platform {
namespace {

using posix::system_message;

/// Writes all of `size` bytes, retrying on interruption; async-signal-safe.
void write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

Result<void> open_in_default_program(std::string_view url) {
    // Everything the children need is prepared before fork: between fork and exec only
    // async-signal-safe calls are made.
    std::string program = "xdg-open";
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};

    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
        return make_error(system_message(errno));
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int error = errno;
        ::close(status_pipe[0]);
        ::close(status_pipe[1]);
        return make_error(system_message(error));
    }
    if (middle == 0) {
        // The middle child starts the opener and ends at once, so the opener is adopted by init
        // and reaped there: the host never has to wait for it.
        ::close(status_pipe[0]);
        ::setsid();
        const pid_t opener = ::fork();
        if (opener < 0) {
            const int error = errno;
            write_all(status_pipe[1], &error, sizeof error);
            ::_exit(1);
        }
        if (opener == 0) {
            ::execvp(argv[0], argv);
            const int error = errno; // exec failed: tell the host why
            write_all(status_pipe[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(status_pipe[1]);
    int waited = 0;
    while (::waitpid(middle, &waited, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without data once exec has succeeded (close-on-exec) or carries errno.
    int error = 0;
    std::size_t have = 0;
    auto* into = reinterpret_cast<char*>(&error);
    while (have < sizeof error) {
        const ssize_t got = ::read(status_pipe[0], into + have, sizeof error - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    ::close(status_pipe[0]);
    if (have == sizeof error) {
        return make_error(system_message(error));
    }
    return {};
}

} // namespace tarnwick::platform
