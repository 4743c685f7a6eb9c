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

namespace detail {

/// Tells the readers of a terminal that its controlling side is gone: a flag they test before
/// every read, and an event descriptor that wakes a reader blocked in poll (closing a descriptor
/// does not wake a thread blocked on it).
struct PtyShutdown {
    std::atomic<bool> closed{false};
    UniqueFd event;

    void signal() {
        closed.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = ::write(event.get(), &one, sizeof one);
    }
};

} // namespace detail

namespace {

using detail::PtyEndpoint;
using posix::keep_above_stdio;
using posix::last_error;
using posix::system_message;

/// Another descriptor of the same controlling side, sharing its shutdown signal.
Result<PtyEndpoint> duplicate(const PtyEndpoint& end) {
    UniqueFd copy(::fcntl(end.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        return last_error();
    }
    return PtyEndpoint{std::move(copy), end.shutdown};
}

bool closed(const PtyEndpoint& end) {
    return end.shutdown->closed.load(std::memory_order_acquire);
}

/// Waits until the descriptor is ready for `events` or the controlling side is dropped. Gives the
/// events the descriptor reported, none when a signal cut the wait short.
Result<short> wait_for(const PtyEndpoint& end, short events) {
    pollfd fds[2] = {{end.fd.get(), events, 0}, {end.shutdown->event.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) {
            return short{0};
        }
        return last_error();
    }
    return fds[0].revents;
}

} // namespace

// ---- PtyReader ----

Result<std::size_t> PtyReader::read(char* buffer, std::size_t size) {
    // The descriptor is non-blocking: while output flows, each call costs one read; poll is
    // needed only when the terminal has nothing to give.
    while (true) {
        if (closed(end_)) {
            return std::size_t{0};
        }
        const ssize_t n = ::read(end_.fd.get(), buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return last_error();
        }
        if (auto ready = wait_for(end_, POLLIN); !ready) {
            return make_error(std::move(ready).error());
        }
    }
}

// ---- PtyWriter ----

Result<std::size_t> PtyWriter::write_some(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(end_.fd.get(), bytes.data() + written, bytes.size() - written);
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
    bool hung_up = false;
    while (true) {
        if (closed(end_)) {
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
        // Without a spawning side the terminal keeps reporting room that nothing ever makes:
        // waiting again would spin for ever.
        if (hung_up && *written == 0) {
            return make_error(system_message(EIO));
        }
        // The descriptor is shared with the non-blocking reader: wait here for room, or for the
        // controlling side to go.
        const auto ready = wait_for(end_, POLLOUT);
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

PtyMaster& PtyMaster::operator=(PtyMaster&& other) noexcept {
    if (this != &other) {
        shut_down();
        end_ = std::move(other.end_);
        writer_taken_ = other.writer_taken_;
    }
    return *this;
}

PtyMaster::~PtyMaster() {
    shut_down();
}

void PtyMaster::shut_down() {
    if (end_.shutdown) {
        end_.shutdown->signal();
        end_.shutdown.reset();
    }
    end_.fd.reset();
}

Result<PtyReader> PtyMaster::clone_reader() const {
    auto end = duplicate(end_);
    if (!end) {
        return make_error(std::move(end).error());
    }
    return PtyReader(std::move(end).value());
}

Result<PtyWriter> PtyMaster::take_writer() {
    if (writer_taken_) {
        return make_error(messages::writer_taken_twice);
    }
    auto end = duplicate(end_);
    if (!end) {
        return make_error(std::move(end).error());
    }
    writer_taken_ = true;
    return PtyWriter(std::move(end).value());
}

Result<void> PtyMaster::resize(PtySize size) {
    winsize ws{};
    ws.ws_col = size.cols;
    ws.ws_row = size.rows;
    if (::ioctl(end_.fd.get(), TIOCSWINSZ, &ws) != 0) {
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
    if (auto moved = keep_above_stdio(slave); !moved) {
        return make_error(std::move(moved).error());
    }
    // Erase in the line editor removes whole UTF-8 characters, as the shells' output is UTF-8.
    termios modes{};
    if (::tcgetattr(slave.get(), &modes) == 0) {
        modes.c_iflag |= IUTF8;
        ::tcsetattr(slave.get(), TCSANOW, &modes);
    }
    winsize ws{};
    ws.ws_col = size.cols;
    ws.ws_row = size.rows;
    if (::ioctl(master.get(), TIOCSWINSZ, &ws) != 0) {
        return last_error();
    }
    const int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return last_error();
    }
    auto shutdown = std::make_shared<detail::PtyShutdown>();
    shutdown->event.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!shutdown->event) {
        return last_error();
    }
    return PtyPair{PtyMaster(PtyEndpoint{std::move(master), std::move(shutdown)}),
                   PtySlave(std::move(slave))};
}

} // namespace tarnwick::platform
