// Fuzz target: a message as the page posts it to the bridge, read by the bridge, then its
// arguments read by the dispatcher's commands through the headless host. Commands that would
// start programs are read but not run: pty_spawn's options go through the options reader alone,
// and open_url is left out. Every request gets exactly one reply, and every line is JSON.
#include "check.hpp"
#include "common/text.hpp"
#include "host/headless_host.hpp"
#include "host/spawn_options.hpp"
#include "webview/bridge.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;
using fuzz::require;

/// Commands whose arguments are read and that touch nothing outside the host's own folder.
constexpr std::array<std::string_view, 10> commands = {
    "pty_write",   "pty_resize",  "pty_kill",    "pty_count",         "pty_ack",
    "path_exists", "config_save", "config_load", "pane_process_info", "no_such_command",
};

struct Host {
    Host() {
        ::setenv("XDG_CONFIG_HOME", fuzz::scratch_dir("host").c_str(), 1);
        host =
            std::make_unique<host::HeadlessHost>([this](std::string_view line) { lines.emplace_back(line); });
    }
    std::vector<std::string> lines;
    std::unique_ptr<host::HeadlessHost> host;
};

Host& shared_host() {
    static Host* host = new Host(); // kept for the whole run: its setup is the slow part
    return *host;
}

bool is_json(const std::string& text) {
    return !nlohmann::json::parse(text, nullptr, false).is_discarded();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json args;
    auto call = webview::parse_bridge_call(text, args);
    if (!call) {
        require(is_json(webview::reply_err(call.error())), "the bridge's refusal is JSON");
        return 0;
    }
    if (const nlohmann::json* options = args.contains("options") ? &args["options"] : nullptr) {
        auto read = host::read_spawn_options(*options);
        require(read || (is_valid_utf8(read.error()) && is_json(webview::reply_err(read.error()))),
                "the options reader's message is UTF-8 text", read ? "" : read.error());
    }

    // The command named, when it is one of the harmless ones; else one chosen by the name.
    std::string_view command = commands[std::hash<std::string>{}(call->command) % commands.size()];
    for (const std::string_view known : commands) {
        if (call->command == known) {
            command = known;
        }
    }
    Host& host = shared_host();
    host.lines.clear();
    host.host->handle(nlohmann::json({{"cmd", command}, {"args", std::move(args)}}).dump());
    require(host.lines.size() == 1, "one reply per request", call->command);
    require(is_json(host.lines.front()), "the reply is JSON", host.lines.front());
    return 0;
}
