#include "platform/terminal.hpp"

#include "common/messages.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/errors.hpp"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

using posix::last_error;
using posix::system_message;

/// Tells the readers and the writer of a terminal that its master side is gone: a flag they
/// test before every read and write, and an event descriptor that wakes one blocked in poll
/// (closing a descriptor does not wake a thread blocked on it).
struct PtyShutdown {
    std::atomic<bool> closed{false};
    UniqueFd event;

    void signal() {
        closed.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = ::write(event.get(), &one, sizeof one);
    }
};

/// One descriptor of a terminal's master side, and the shutdown signal shared by all of them.
struct Endpoint {
    UniqueFd fd;
    std::shared_ptr<PtyShutdown> shutdown;
};

/// Another descriptor of the same master side, sharing its shutdown signal.
Result<Endpoint> duplicate(const Endpoint& end) {
    UniqueFd copy(::fcntl(end.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        return last_error();
    }
    return Endpoint{std::move(copy), end.shutdown};
}

bool closed(const Endpoint& end) {
    return end.shutdown->closed.load(std::memory_order_acquire);
}

/// Waits until the descriptor is ready for `events` or the master side is dropped. Gives the
/// events the descriptor reported, none when a signal cut the wait short.
Result<short> wait_for(const Endpoint& end, short events) {
    pollfd fds[2] = {{end.fd.get(), events, 0}, {end.shutdown->event.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) {
            return short{0};
        }
        return last_error();
    }
    return fds[0].revents;
}

/// What a reader, writer or master side that has been moved from answers.
Error moved_from() {
    return make_error(system_message(EBADF));
}

/// Tells the terminal its size in cells; errno says why when it refuses.
bool set_window_size(int fd, PtySize size) {
    winsize ws{};
    ws.ws_col = size.cols;
    ws.ws_row = size.rows;
    return ::ioctl(fd, TIOCSWINSZ, &ws) == 0;
}

} // namespace

struct PtyReader::Handle : Endpoint {};
struct PtyWriter::Handle : Endpoint {};

/// Dropping the master side signals every reader and writer cloned from it.
struct PtyMaster::Handle : Endpoint {
    Handle(UniqueFd master, std::shared_ptr<PtyShutdown> signal)
        : Endpoint{std::move(master), std::move(signal)} {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { shutdown->signal(); }
};

// ---- PtyReader ----

Result<std::size_t> PtyReader::read(char* buffer, std::size_t size) {
    if (!handle_) {
        return moved_from();
    }
    const Endpoint& end = *handle_;
    // The descriptor is non-blocking: while output flows, each call costs one read; poll is
    // needed only when the terminal has nothing to give.
    while (true) {
        if (closed(end)) {
            return std::size_t{0};
        }
        const ssize_t n = ::read(end.fd.get(), buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return last_error();
        }
        if (auto ready = wait_for(end, POLLIN); !ready) {
            return make_error(std::move(ready).error());
        }
    }
}

// ---- PtyWriter ----

Result<std::size_t> PtyWriter::write_some(std::string_view bytes) {
    if (!handle_) {
        return moved_from();
    }
    const Endpoint& end = *handle_;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(end.fd.get(), bytes.data() + written, bytes.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN) {
            break;
        }
        return last_error();
    }
    return written;
}

Result<void> PtyWriter::write_all(std::string_view bytes) {
    if (!handle_) {
        return moved_from();
    }
    const Endpoint& end = *handle_;
    bool hung_up = false;
    while (true) {
        if (closed(end)) {
            return make_error(messages::terminal_closed);
        }
        auto written = write_some(bytes);
        if (!written) {
            return make_error(std::move(written).error());
        }
        bytes.remove_prefix(*written);
        if (bytes.empty()) {
            return {};
        }
        // Without a slave side the terminal keeps reporting room that nothing ever makes:
        // waiting again would spin for ever.
        if (hung_up && *written == 0) {
            return make_error(system_message(EIO));
        }
        // The descriptor is shared with the non-blocking reader: wait here for room, or for the
        // master side to go.
        const auto ready = wait_for(end, POLLOUT);
        if (!ready) {
            return make_error(ready.error());
        }
        hung_up = (*ready & POLLHUP) != 0;
    }
}

Result<void> PtyWriter::flush() {
    return {};
}

// ---- PtyMaster ----

Result<PtyReader> PtyMaster::clone_reader() const {
    if (!handle_) {
        return moved_from();
    }
    auto end = duplicate(*handle_);
    if (!end) {
        return make_error(std::move(end).error());
    }
    return PtyReader(make_owned<PtyReader::Handle>(PtyReader::Handle{std::move(end).value()}));
}

Result<PtyWriter> PtyMaster::take_writer() {
    if (!handle_) {
        return moved_from();
    }
    if (writer_taken_) {
        return make_error(messages::writer_taken_twice);
    }
    auto end = duplicate(*handle_);
    if (!end) {
        return make_error(std::move(end).error());
    }
    writer_taken_ = true;
    return PtyWriter(make_owned<PtyWriter::Handle>(PtyWriter::Handle{std::move(end).value()}));
}

Result<void> PtyMaster::resize(PtySize size) {
    if (!handle_) {
        return moved_from();
    }
    if (!set_window_size(handle_->fd.get(), size)) {
        return make_error(messages::console_not_resized(size.cols, size.rows, system_message(errno)));
    }
    return {};
}

// ---- open_pty ----

Result<PtyPair> open_pty(PtySize size) {
    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
        return last_error();
    }
    char name[128];
    if (::ptsname_r(master.get(), name, sizeof name) != 0) {
        return last_error();
    }
    UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) {
        return last_error();
    }
    // Erase in the line editor removes whole UTF-8 characters, as the shells' output is UTF-8.
    termios modes{};
    if (::tcgetattr(slave.get(), &modes) == 0) {
        modes.c_iflag |= IUTF8;
        ::tcsetattr(slave.get(), TCSANOW, &modes);
    }
    if (!set_window_size(master.get(), size)) {
        return last_error();
    }
    const int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return last_error();
    }
    auto shutdown = std::make_shared<PtyShutdown>();
    shutdown->event.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!shutdown->event) {
        return last_error();
    }
    return PtyPair{PtyMaster(make_owned<PtyMaster::Handle>(std::move(master), std::move(shutdown))),
                   PtySlave(make_owned<PtySlave::Handle>(PtySlave::Handle{std::move(slave)}))};
}

} // namespace tarnwick::platform
