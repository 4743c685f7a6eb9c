#pragma once
// Test support: running a piece of a test in a child process, for what must not touch the test's
// own process (its environment, its user) or could hang it.

#include <cstddef>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::testing {

/// Runs `body` in a forked child process and returns the text it returned (nothing when it threw).
inline std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        try {
            out = body();
        } catch (...) {
            ::_exit(1); // never back into the test runner: the parent would see the rest run twice
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

/// Runs `body` as in_child does, for a body that could hang or fill the memory: the child is
/// stopped after `seconds` and may not hold more than 1 GiB, and then nothing is returned.
inline std::string in_bounded_child(unsigned seconds, const std::function<std::string()>& body) {
    return in_child([&] {
        ::alarm(seconds);
        const rlim_t memory = rlim_t{1} << 30;
        const rlimit limit{memory, memory};
        ::setrlimit(RLIMIT_AS, &limit);
        return body();
    });
}

/// In a child of in_child: gives up root's power to ignore file permissions (a no-op for others).
inline bool drop_root() {
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

} // namespace tarnwick::testing
