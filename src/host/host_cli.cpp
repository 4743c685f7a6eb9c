// tarnwick-host-cli: a development and test tool, not the product. It runs the host's dispatcher
// and command table without a window: one JSON request per line on standard input, one JSON line
// per reply and per event on standard output. The end of input ends every session.
#include "host/headless_host.hpp"
#include "platform/standard_output.hpp"

#include <cstdio>
#include <iostream>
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
    std::string line;
    while (std::getline(std::cin, line)) {
        host.handle(line);
    }
    host.finish();
    return 0;
}
