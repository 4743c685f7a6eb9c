// Prints the rate at which output events pass the host's side of the bridge: queued by a pump-like
// thread, taken by the loop and turned into the delivery script (the page-safety pass included),
// against a baseline that takes the same batches and only copies them into a script text.
// Last line: the ratio.
#include "webview/bridge.hpp"
#include "webview/event_queue.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t payload_bytes = 524288 * 4 / 3; // one full batch, Base64-encoded
constexpr int events = 400;

std::string payload() {
    std::string data(payload_bytes, 'A');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7919) % 64];
    }
    return R"({"id":"pane-lx2k9c-1","data":")" + data + "\"}";
}

double megabytes_per_second(std::size_t bytes, Clock::duration elapsed) {
    return static_cast<double>(bytes) / 1e6 / std::chrono::duration<double>(elapsed).count();
}

/// A producer thread emits through the queue, as a pump does; this thread, the loop, takes each
/// batch and turns it into one script with `build`.
template <class Build>
double through_queue(const std::string& body, Build build) {
    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false;
    tarnwick::webview::EventQueue queue([&] {
        std::scoped_lock lock(mutex);
        pending = true;
        woken.notify_one();
    });
    std::size_t total = 0;
    int delivered = 0;
    const auto start = Clock::now();
    std::thread producer([&] {
        for (int i = 0; i < events; ++i) {
            queue.push("pty:output", body);
        }
    });
    while (delivered < events) {
        {
            std::unique_lock lock(mutex);
            woken.wait(lock, [&] { return pending; });
            pending = false;
        }
        const auto taken = queue.take();
        total += build(taken).size();
        delivered += static_cast<int>(taken.size());
    }
    producer.join();
    return megabytes_per_second(total, Clock::now() - start);
}

/// The least any delivery does: the payloads copied into one script text.
std::string plain_script(std::span<const tarnwick::webview::QueuedEvent> taken) {
    std::string script = "deliver([";
    for (const auto& event : taken) {
        script += "[\"pty:output\",";
        script += event.payload_json;
        script += "],";
    }
    script += "])";
    return script;
}

std::string delivery(std::span<const tarnwick::webview::QueuedEvent> taken) {
    return tarnwick::webview::delivery_script(taken, [](const std::string&) { return true; });
}

} // namespace

/// The best of five runs, so a cold pass or a busy moment of the other core does not decide.
template <class Build>
double best_of_five(const std::string& body, Build build) {
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        best = std::max(best, through_queue(body, build));
    }
    return best;
}

int main() {
    const std::string body = payload();
    const double base = best_of_five(body, plain_script);
    const double queued = best_of_five(body, delivery);
    std::printf("payload: %zu bytes x %d events\n", body.size(), events);
    std::printf("queue + plain copy into a script (baseline): %.0f MB/s\n", base);
    std::printf("queue + delivery script (page-safety pass): %.0f MB/s\n", queued);
    std::printf("delivery ratio: %.2f\n", queued / base);
}
