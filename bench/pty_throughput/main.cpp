// Measures how fast a child's output travels from a pseudo-terminal, (a) read by a tight loop of
// 32768-byte reads (the ceiling) and (b) through spawn_session, the reader and pump threads and
// Base64 into a sink that only counts, and prints the ratio b/a on its last line.
//
//   pty_throughput [--bytes N] [--rounds R]
//
// The child is this program itself with --produce N: it writes N bytes of 80-column text lines
// to its terminal as fast as it can. Each round measures (a) then (b), so both see the same load
// on the machine. The ratio is taken of the best rates, the least disturbed by other work; the
// medians are printed beside them, and the CPU time this process spent per MiB in each mode,
// which other work on the machine does not change.

#include "pty/output.hpp"
#include "pty/session.hpp"
#include "pty/spawn.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Measurement {
    std::size_t bytes = 0;
    double seconds = 0;
    /// CPU time of this process (every thread, not the child), user and system.
    double cpu_seconds = 0;
    double mb_per_s() const { return static_cast<double>(bytes) / seconds / 1e6; }
    double cpu_us_per_mib() const { return cpu_seconds * 1e6 / (static_cast<double>(bytes) / (1 << 20)); }
};

double process_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int produce(std::size_t total) {
    std::string chunk;
    while (chunk.size() < 65536 - 80) {
        for (int i = 0; i < 79; ++i) {
            chunk.push_back(static_cast<char>('!' + (i + chunk.size() / 80) % 94));
        }
        chunk.push_back('\n');
    }
    while (total > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, chunk.data(), std::min(total, chunk.size()));
        if (n <= 0) {
            return 1;
        }
        total -= static_cast<std::size_t>(n);
    }
    return 0;
}

Measurement measure_raw(const std::string& self, const std::string& bytes) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    int master = -1;
    const double cpu = process_cpu_seconds();
    const auto start = Clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::execl(self.c_str(), self.c_str(), "--produce", bytes.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    std::vector<char> buffer(tarnwick::pty::read_block_size);
    Measurement m;
    ssize_t n = 0;
    while ((n = ::read(master, buffer.data(), buffer.size())) > 0) {
        m.bytes += static_cast<std::size_t>(n);
    }
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.cpu_seconds = process_cpu_seconds() - cpu;
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return m;
}

/// Counts the decoded size of every "pty:output" and wakes the waiter at "pty:exit".
class CountingSink : public tarnwick::pty::EventSink {
  public:
    tarnwick::Result<void> emit(std::string_view event, std::string payload) override {
        std::scoped_lock lock(mutex_);
        if (event == "pty:exit") {
            ended_ = true;
            done_.notify_all();
            return {};
        }
        const std::size_t data = payload.find("\"data\":\"") + 8;
        const std::size_t length = payload.size() - 2 - data;
        const std::size_t padding =
            (payload[payload.size() - 3] == '=') + (payload[payload.size() - 4] == '=');
        bytes_ += length / 4 * 3 - padding;
        return {};
    }
    std::size_t wait_for_exit() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return ended_; });
        return bytes_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t bytes_ = 0;
    bool ended_ = false;
};

Measurement measure_pipeline(const std::string& self, const std::string& bytes) {
    tarnwick::pty::SessionTable table;
    auto sink = std::make_shared<CountingSink>();
    tarnwick::pty::SpawnOptions options;
    options.id = "bench";
    options.shell = self;
    options.args = {"--produce", bytes};
    options.cwd = std::filesystem::current_path().string();
    const double cpu = process_cpu_seconds();
    const auto start = Clock::now();
    const auto spawned = tarnwick::pty::spawn_session(table, sink, std::move(options));
    if (!spawned) {
        std::fprintf(stderr, "%s\n", spawned.error().c_str());
        std::exit(1);
    }
    Measurement m;
    m.bytes = sink->wait_for_exit();
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.cpu_seconds = process_cpu_seconds() - cpu;
    tarnwick::pty::kill_session(table, "bench");
    return m;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t bytes = 256u << 20;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--produce") {
            return produce(std::strtoull(argv[i + 1], nullptr, 10));
        }
        if (flag == "--bytes") {
            bytes = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (flag == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const std::string self = std::filesystem::absolute(argv[0]).string();
    const std::string count = std::to_string(bytes);

    std::vector<double> raw;
    std::vector<double> pipeline;
    std::vector<double> raw_cpu;
    std::vector<double> pipeline_cpu;
    for (int round = 1; round <= rounds; ++round) {
        const Measurement a = measure_raw(self, count);
        const Measurement b = measure_pipeline(self, count);
        if (a.bytes != b.bytes) {
            std::fprintf(stderr, "byte counts differ: raw %zu, pipeline %zu\n", a.bytes, b.bytes);
            return 1;
        }
        std::printf("round %d: raw %.1f MB/s (%.0f us CPU/MiB), pipeline %.1f MB/s (%.0f us CPU/MiB), %zu "
                    "bytes each\n",
                    round, a.mb_per_s(), a.cpu_us_per_mib(), b.mb_per_s(), b.cpu_us_per_mib(), a.bytes);
        raw.push_back(a.mb_per_s());
        pipeline.push_back(b.mb_per_s());
        raw_cpu.push_back(a.cpu_us_per_mib());
        pipeline_cpu.push_back(b.cpu_us_per_mib());
    }
    const double a = *std::max_element(raw.begin(), raw.end());
    const double b = *std::max_element(pipeline.begin(), pipeline.end());
    std::printf("raw read: best %.1f MB/s, median %.1f MB/s\n", a, median(raw));
    std::printf("pipeline: best %.1f MB/s, median %.1f MB/s\n", b, median(pipeline));
    std::printf("host CPU per MiB (median): raw %.0f us, pipeline %.0f us\n", median(raw_cpu),
                median(pipeline_cpu));
    std::printf("throughput ratio: %.3f\n", b / a);
    return 0;
}
