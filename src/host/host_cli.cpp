// tarnwick-host-cli: a development and test tool, not the product. It runs the host's dispatcher
// and command table without a window: one JSON request per line on standard input, one JSON line
// per reply and per event on standard output. The end of input ends every session; so does an
// interrupt, a request to terminate or a hang-up, after which the tool ends by that signal.
#include "common/messages.hpp"
#include "host/headless_host.hpp"
#include "platform/standard_output.hpp"
#include "platform/termination_signals.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    // One LF after each line on every system, as the tests and tools that read it expect.
    tarnwick::platform::write_standard_output_unchanged();
    tarnwick::host::HeadlessHost host([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    // A request is handled whole before the sessions are ended, whichever thread ends them.
    std::mutex serving;
    const auto finish = [&] {
        const std::scoped_lock lock(serving);
        host.finish();
    };
    if (auto handled =
            tarnwick::platform::handle_termination_signals([&](tarnwick::platform::TerminationSignal signal) {
                finish();
                std::fflush(stdout);
                tarnwick::platform::end_by_signal(signal);
            });
        !handled) {
        std::fprintf(stderr, "%s\n",
                     tarnwick::messages::termination_signals_not_handled(handled.error()).c_str());
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::scoped_lock lock(serving);
        host.handle(line);
    }
    finish();
    // Not by returning: the host stays in place for a signal that is being handled meanwhile.
    std::fflush(stdout);
    std::exit(0);
}
