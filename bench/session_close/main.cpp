// Times the window's end (kill_all_sessions, and the wait for its hang-up to be over, which the
// window's end does with a limit) over (a) one session whose shell ignores the hang-up,
// so that closing it takes the whole grace before the kill, (b) eight such sessions, which share
// one grace, and (c) eight sessions whose shells end on the hang-up at once (what remains is the
// cost of finding what runs on the terminals). Rounds interleave the three; prints the median and
// the slowest of each and, last, the ratio of the medians of (b) and (a).
//
//   session_close [--rounds R]
#include "pty/session.hpp"
#include "pty/spawn.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace tarnwick::pty;

/// Notes which sessions have written anything yet: their shell has set itself up.
class ReadySink final : public EventSink {
  public:
    tarnwick::Result<void> emit(std::string_view event, std::string payload_json) override {
        if (event == "pty:output") {
            const auto start = payload_json.find("\"id\":\"") + 6;
            std::scoped_lock lock(mutex_);
            ready_.insert(payload_json.substr(start, payload_json.find('"', start) - start));
            changed_.notify_all();
        }
        return {};
    }
    bool wait_for(const std::vector<std::string>& ids) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::all_of(ids.begin(), ids.end(),
                               [&](const std::string& id) { return ready_.contains(id); });
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> ready_;
};

/// Starts `count` sessions running `script`, waits until each has written its first line, and
/// gives the milliseconds kill_all_sessions and the end of its hang-up take over them.
double close_ms(int count, const std::string& script) {
    SessionTable table;
    auto sink = std::make_shared<ReadySink>();
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        SpawnOptions options;
        options.id = "close-" + std::to_string(i);
        options.shell = "/bin/sh";
        options.args = {"-c", script};
        if (!spawn_session(table, sink, options)) {
            std::fprintf(stderr, "cannot start /bin/sh\n");
            std::exit(1);
        }
        ids.push_back(options.id);
    }
    if (!sink->wait_for(ids)) {
        std::fprintf(stderr, "the shells did not start\n");
        std::exit(1);
    }
    const auto start = Clock::now();
    if (!kill_all_sessions(table).wait_for(std::chrono::seconds(20))) {
        std::fprintf(stderr, "the hang-up did not end\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double median;
    double slowest;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const std::string stubborn = "trap '' HUP; echo ready; exec sleep 1000";
    const std::string willing = "echo ready; exec sleep 1000";
    std::vector<double> one;
    std::vector<double> eight;
    std::vector<double> eight_willing;
    for (int round = 0; round < rounds; ++round) {
        one.push_back(close_ms(1, stubborn));
        eight.push_back(close_ms(8, stubborn));
        eight_willing.push_back(close_ms(8, willing));
    }
    const auto print = [](const char* what, const Figures& f) {
        std::printf("%-52s median %7.1f ms, slowest %7.1f ms\n", what, f.median, f.slowest);
    };
    const Figures a = figures(one);
    const Figures b = figures(eight);
    print("one session that ignores the hang-up", a);
    print("eight sessions that ignore the hang-up", b);
    print("eight sessions that end on the hang-up", figures(eight_willing));
    std::printf("session-close ratio: %.2f\n", b.median / a.median);
    return 0;
}
