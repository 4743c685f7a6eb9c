// Times single keystrokes from the write to the echoed byte coming back, (a) on a raw
// pseudo-terminal: write one byte to the master side, poll and read until it is back (the
// ceiling), and (b) through the host: a "pty_write" request handled by the dispatcher (as the
// bridge hands it over) until the "pty:output" line that carries the echo has been written. The
// child is the same in both: `cat` on a raw terminal, which echoes each byte as it reads it.
// Prints the median and the 99th percentile of each and, last, the ratio of the medians.
//
//   keystroke_echo [--keys N] [--rounds R]
//   keystroke_echo --raw-only --keys N   (the raw loop alone, one line of JSON: for the window's
//                                         keystroke benchmark, bench/window/echo.mjs)
#include "host/headless_host.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* child_script = "stty raw -echo; echo READY; exec cat";

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double mean = 0;
};

Figures figures(std::vector<double> samples) {
    double sum = 0;
    for (const double sample : samples) {
        sum += sample;
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1,
                                static_cast<std::size_t>(q * static_cast<double>(samples.size())))];
    };
    return {at(0.5), at(0.99), sum / static_cast<double>(samples.size())};
}

char key(int i) {
    return static_cast<char>('a' + i % 26);
}

/// Reads from `fd` until `wanted` has come, waiting in poll as the reader thread does.
bool read_until(int fd, const std::string& wanted) {
    std::string seen;
    char buffer[4096];
    while (seen.find(wanted) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::vector<double> measure_raw(int keys) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", child_script, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0 || !read_until(master, "READY")) {
        std::fprintf(stderr, "cannot start the raw child\n");
        std::exit(1);
    }
    std::vector<double> samples;
    for (int i = 0; i < keys; ++i) {
        const char c = key(i);
        const auto start = Clock::now();
        if (::write(master, &c, 1) != 1 || !read_until(master, std::string(1, c))) {
            std::fprintf(stderr, "raw echo lost\n");
            std::exit(1);
        }
        samples.push_back(micros(Clock::now() - start));
    }
    ::close(master);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return samples;
}

/// Counts the session's output lines; the echo of a key is the first one after its write.
class Lines {
  public:
    void record(std::string_view line) {
        std::scoped_lock lock(mutex_);
        if (line.starts_with(R"({"event":"pty:output")")) {
            ++outputs_;
            changed_.notify_all();
        }
    }
    int outputs() {
        std::scoped_lock lock(mutex_);
        return outputs_;
    }
    bool wait_for_outputs(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return outputs_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int outputs_ = 0;
};

std::vector<double> measure_host(int keys) {
    Lines lines;
    std::vector<double> samples;
    {
        tarnwick::host::HeadlessHost host([&](std::string_view line) { lines.record(line); });
        host.handle(
            std::string(
                R"({"cmd":"pty_spawn","args":{"options":{"id":"echo","shell":"/bin/sh","args":["-c",")") +
            child_script + R"("]}}})");
        // READY and its line end may come in one event or two; wait until the output is quiet.
        lines.wait_for_outputs(1);
        for (int quiet = lines.outputs();; quiet = lines.outputs()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (lines.outputs() == quiet) {
                break;
            }
        }
        for (int i = 0; i < keys; ++i) {
            const int before = lines.outputs();
            std::string request = R"({"cmd":"pty_write","args":{"id":"echo","data":"?"}})";
            request[request.size() - 4] = key(i);
            const auto start = Clock::now();
            host.handle(request);
            if (!lines.wait_for_outputs(before + 1)) {
                std::fprintf(stderr, "echo lost\n");
                std::exit(1);
            }
            samples.push_back(micros(Clock::now() - start));
        }
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    int keys = 2000;
    int rounds = 3;
    bool raw_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--raw-only") {
            raw_only = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        if (flag == "--keys") {
            keys = std::max(10, std::atoi(argv[i + 1]));
        } else if (flag == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
        ++i;
    }
    if (raw_only) {
        const Figures raw = figures(measure_raw(keys));
        std::printf("{\"median\":%.1f,\"p99\":%.1f,\"mean\":%.1f}\n", raw.median, raw.p99, raw.mean);
        return 0;
    }
    // The headless host keeps its configuration in a folder of its own.
    const auto config =
        std::filesystem::temp_directory_path() / ("tarnwick-bench-echo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    std::vector<double> raw_medians;
    std::vector<double> host_medians;
    std::vector<double> raw_p99s;
    std::vector<double> host_p99s;
    for (int round = 1; round <= rounds; ++round) {
        const Figures raw = figures(measure_raw(keys));
        const Figures host = figures(measure_host(keys));
        std::printf("round %d: raw median %.1f us, p99 %.1f us; host median %.1f us, p99 %.1f us (%d keys)\n",
                    round, raw.median, raw.p99, host.median, host.p99, keys);
        raw_medians.push_back(raw.median);
        host_medians.push_back(host.median);
        raw_p99s.push_back(raw.p99);
        host_p99s.push_back(host.p99);
    }
    std::filesystem::remove_all(config);
    const double raw = *std::min_element(raw_medians.begin(), raw_medians.end());
    const double host = *std::min_element(host_medians.begin(), host_medians.end());
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("raw write-read loop: best median %.1f us, best p99 %.1f us\n", raw, best(raw_p99s));
    std::printf("pty_write to pty:output: best median %.1f us, best p99 %.1f us\n", host, best(host_p99s));
    std::printf("echo ratio: %.2f\n", host / raw);
    return 0;
}
