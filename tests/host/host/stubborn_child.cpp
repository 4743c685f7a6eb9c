// Test tool: a program its user may not end, as a root shell started with `exec sudo -s` is.
// Installed setuid root (the test that needs it makes such a copy), it makes itself wholly root,
// so that the unprivileged program that started it may no longer signal it; it ignores the
// hang-up, as an interactive shell does, never reads its terminal, writes "stubborn <pid>" once
// and lives until it is killed or `seconds` (default 60) have passed.
//
// usage: tarnwick-test-stubborn [seconds]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv) {
    if (::geteuid() == 0 && ::setresuid(0, 0, 0) != 0) {
        return 2;
    }
    std::signal(SIGHUP, SIG_IGN);
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    std::printf("stubborn %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t end = now.tv_sec + seconds;
    while (now.tv_sec < end) {
        ::sleep(static_cast<unsigned>(end - now.tv_sec));
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    }
    return 0;
}
