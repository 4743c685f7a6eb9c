#include "host/dispatcher.hpp"

#include "common/json_read.hpp"
#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "common/text.hpp"
#include "config/defaults.hpp"
#include "config/load.hpp"
#include "config/read.hpp"
#include "config/save.hpp"
#include "host/app_state.hpp"
#include "host/page_event_sink.hpp"
#include "host/pane_process_info.hpp"
#include "host/spawn_options.hpp"
#include "host/system_commands.hpp"
#include "platform/fs.hpp"
#include "pty/spawn.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tarnwick::host {
namespace {

using webview::Invocation;
using webview::read_arg;

/// Answers with an input's error and tells the caller to stop, or lets it go on.
template <class T>
bool failed(Invocation& invocation, Result<T>& input) {
    if (input) {
        return false;
    }
    invocation.reject(std::move(input).error());
    return true;
}

/// One named argument of a command and the reader that checks its shape.
template <class Reader>
struct Arg {
    std::string_view key;
    Reader reader;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class Reader>
Arg(std::string_view, Reader) -> Arg<Reader>;

/// Reads the arguments in the order given. The first one missing or misshapen answers the
/// invocation with its error, and nothing is given back.
template <class... Reader>
auto read_args(Invocation& invocation, Arg<Reader>... args) {
    using Values = std::tuple<std::remove_cvref_t<decltype(*read_arg(invocation, args.key, args.reader))>...>;
    std::tuple<std::optional<std::remove_cvref_t<decltype(*read_arg(invocation, args.key, args.reader))>>...>
        read;
    bool ok = true;
    const auto read_one = [&](auto& slot, auto& arg) {
        if (!ok) {
            return;
        }
        auto value = read_arg(invocation, arg.key, arg.reader);
        if (failed(invocation, value)) {
            ok = false;
            return;
        }
        slot = std::move(*value);
    };
    std::apply([&](auto&... slots) { (read_one(slots, args), ...); }, read);
    if (!ok) {
        return std::optional<Values>();
    }
    return std::apply(
        [](auto&... slots) { return std::optional<Values>(std::in_place, std::move(*slots)...); }, read);
}

void answer(Invocation& invocation, Result<void> result) {
    if (result) {
        invocation.resolve("null");
    } else {
        invocation.reject(std::move(result).error());
    }
}

std::string config_path_text(const AppState& state) {
    return path_text(config::current_config_path(state.config_file_path));
}

void run_open_url(Invocation& invocation) {
    auto url = read_arg(invocation, "url", read_string);
    if (failed(invocation, url)) {
        return;
    }
    answer(invocation, open_url(*url));
}

void run_pane_process_info(Invocation& invocation, AppState& state) {
    auto ids = read_arg(invocation, "ids", read_string_list);
    if (failed(invocation, ids)) {
        return;
    }
    invocation.resolve(serialize_pane_process_info(pane_process_info(state, *ids)));
}

void run_system_info(Invocation& invocation, AppState& state) {
    invocation.resolve(system_info_json(invocation.app(), config_path_text(state)));
}

void run_config_path(Invocation& invocation, AppState& state) {
    const auto dir = platform::app_config_dir(invocation.app().product().identifier);
    if (!dir) {
        invocation.reject(messages::config_dir_unknown(dir.error()));
        return;
    }
    if (auto created = platform::create_directories(*dir); !created) {
        invocation.reject(messages::config_dir_not_created(created.error()));
        return;
    }
    invocation.resolve(json_string(config_path_text(state)));
}

void run_config_reset(Invocation& invocation, AppState& state) {
    config::ConfigFile defaults = config::default_config();
    if (auto saved = config::save_config(state.config_file_path, defaults); !saved) {
        invocation.reject(std::move(saved).error());
        return;
    }
    config::LoadResult reply{std::move(defaults), false, std::nullopt, std::nullopt, config_path_text(state)};
    invocation.resolve(config::serialize_load_result(reply));
}

void run_config_save(Invocation& invocation, AppState& state) {
    auto config = read_arg(invocation, "config", config::read_config);
    if (failed(invocation, config)) {
        return;
    }
    auto saved = config::save_config(state.config_file_path, std::move(*config));
    if (failed(invocation, saved)) {
        return;
    }
    invocation.resolve(json_string(*saved));
}

void run_config_load(Invocation& invocation, AppState& state) {
    invocation.resolve(config::serialize_load_result(config::load_config(state.config_file_path)));
}

void run_pty_count(Invocation& invocation, AppState& state) {
    invocation.resolve(std::to_string(pty::session_count(state.sessions)));
}

void run_pty_kill(Invocation& invocation, AppState& state) {
    auto id = read_arg(invocation, "id", read_string);
    if (failed(invocation, id)) {
        return;
    }
    // Answered without waiting for what the hang-up ends, which may be a program its user may not
    // signal. The id is forgotten before any other command runs, so no command can see it after
    // the shell has been released.
    (void)pty::kill_session(state.sessions, *id);
    state.process_ids.forget(*id);
    invocation.resolve("null");
}

void run_pty_resize(Invocation& invocation, AppState& state) {
    auto args = read_args(invocation, Arg{"id", read_string}, Arg{"cols", read_u16}, Arg{"rows", read_u16});
    if (!args) {
        return;
    }
    auto& [id, cols, rows] = *args;
    answer(invocation, pty::resize_session(state.sessions, id, cols, rows));
}

void run_path_exists(Invocation& invocation) {
    auto path = read_arg(invocation, "path", read_string);
    if (failed(invocation, path)) {
        return;
    }
    invocation.resolve(path_exists(*path) ? "true" : "false");
}

void run_pty_write(Invocation& invocation, AppState& state) {
    auto args = read_args(invocation, Arg{"id", read_string}, Arg{"data", read_string});
    if (!args) {
        return;
    }
    auto& [id, data] = *args;
    // A write that must wait for room is answered later, from the session's writer thread.
    auto call = std::make_shared<Invocation>(std::move(invocation));
    pty::write_session(state.sessions, id, std::move(data),
                       [call](Result<void> written) { answer(*call, std::move(written)); });
}

void run_pty_ack(Invocation& invocation, AppState& state) {
    auto args = read_args(invocation, Arg{"id", read_string}, Arg{"bytes", read_u32});
    if (!args) {
        return;
    }
    const auto& [id, bytes] = *args;
    // The window the page sizes by what its terminal parses comes with its acknowledgements.
    std::optional<std::uint64_t> window;
    if (const nlohmann::json* given = invocation.arg("window"); given != nullptr && !given->is_null()) {
        auto read = read_arg(invocation, "window", read_u32);
        if (failed(invocation, read)) {
            return;
        }
        window = *read;
    }
    pty::acknowledge_output(state.sessions, id, bytes, window);
    invocation.resolve("null");
}

void run_pty_spawn(Invocation& invocation, AppState& state) {
    auto options = read_arg(invocation, "options", read_spawn_options);
    if (failed(invocation, options)) {
        return;
    }
    const std::string id = options->id;
    auto sink = std::make_shared<PageEventSink>(invocation.app().events());
    auto spawned = pty::spawn_session(state.sessions, std::move(sink), std::move(*options));
    if (failed(invocation, spawned)) {
        return;
    }
    if (spawned->pid) {
        state.process_ids.remember(id, *spawned->pid);
    }
    invocation.resolve(pty::serialize_spawn_result(*spawned));
}

void run_list_shells(Invocation& invocation) {
    invocation.resolve(serialize_shells(discovery::list_shells()));
}

/// A command that runs without the shared state, and one that needs it.
using Stateless = void (*)(Invocation&);
using WithState = void (*)(Invocation&, AppState&);

struct Command {
    std::string_view name;
    Stateless stateless = nullptr;
    WithState with_state = nullptr;
};

/// The program's commands by their exact names; pty_ack carries the page's acknowledgements of
/// session output, by which the host keeps a flooding session from running far ahead of the screen. The state
/// is looked up first where a command needs it, so a missing state is reported before any argument.
constexpr std::array<Command, 15> commands{{
    {"open_url", run_open_url},
    {"pane_process_info", nullptr, run_pane_process_info},
    {"system_info", nullptr, run_system_info},
    {"config_path", nullptr, run_config_path},
    {"config_reset", nullptr, run_config_reset},
    {"config_save", nullptr, run_config_save},
    {"config_load", nullptr, run_config_load},
    {"pty_count", nullptr, run_pty_count},
    {"pty_kill", nullptr, run_pty_kill},
    {"pty_resize", nullptr, run_pty_resize},
    {"path_exists", run_path_exists},
    {"pty_write", nullptr, run_pty_write},
    {"pty_spawn", nullptr, run_pty_spawn},
    {"pty_ack", nullptr, run_pty_ack},
    {"list_shells", run_list_shells},
}};

} // namespace

bool invoke_handler(Invocation& invocation) {
    for (const Command& command : commands) {
        if (command.name != invocation.command()) {
            continue;
        }
        if (command.stateless != nullptr) {
            command.stateless(invocation);
            return true;
        }
        auto state = webview::read_state<AppState>(invocation);
        if (!failed(invocation, state)) {
            command.with_state(invocation, **state);
        }
        return true;
    }
    return false;
}

} // namespace tarnwick::host
