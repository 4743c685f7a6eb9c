#include "pty/spawn.hpp"

#include "common/ascii_case.hpp"
#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "common/text.hpp"
#include "discovery/shell_discovery.hpp"
#include "platform/file_info.hpp"
#include "pty/channel.hpp"
#include "pty/output.hpp"

#include <algorithm>

namespace tarnwick::pty {

namespace {

bool names_powershell(std::string_view shell) {
    // The two words are plain ASCII and no other character lower-cases to one of their letters,
    // so an ASCII lower-casing finds exactly what a full Unicode one would.
    std::string lower(shell);
    std::ranges::transform(lower, lower.begin(), lower_ascii);
    return lower.find("powershell") != std::string::npos || lower.find("pwsh") != std::string::npos;
}

std::string colorfgbg(const std::optional<std::string>& theme) {
    const bool light = theme && (*theme == "tarn-light" || *theme == "system:light");
    return light ? "0;15" : "15;0";
}

} // namespace

SpawnPlan plan_spawn(const SpawnOptions& options) {
    SpawnPlan plan;
    auto& command = plan.command;
    command.program = options.shell && !is_blank(*options.shell)
                          ? std::string(trim_unicode_space(*options.shell))
                          : discovery::default_shell();
    if (!options.args.empty()) {
        command.args = options.args;
    } else if (names_powershell(command.program)) {
        command.args = {"-NoLogo"};
    }
    if (options.cwd && !is_blank(*options.cwd)) {
        if (platform::is_directory(*options.cwd)) {
            command.cwd = discovery::path_to_plain_string(*options.cwd);
        } else {
            command.cwd = discovery::home_dir();
            plan.cwd_fallback = true;
            plan.requested_cwd = *options.cwd;
        }
    } else {
        command.cwd = discovery::home_dir();
    }
    command.env = {
        {"PYTHONIOENCODING", "utf-8"},           {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"},
        {"COLORFGBG", colorfgbg(options.theme)}, {"TARNWICK", "1"},
    };
    command.env.insert(command.env.end(), options.env.begin(), options.env.end());
    return plan;
}

Result<SpawnResult> spawn_session(SessionTable& table, std::shared_ptr<EventSink> sink, SpawnOptions options,
                                  const ThreadStart& start_thread) {
    SpawnPlan plan = plan_spawn(options);
    const platform::PtySize size{std::max<std::uint16_t>(options.cols, 1),
                                 std::max<std::uint16_t>(options.rows, 1)};

    auto pair = platform::open_pty(size);
    if (!pair) {
        return make_error(messages::terminal_not_opened(pair.error()));
    }
    auto child = pair->slave.spawn(plan.command);
    if (!child) {
        return make_error(messages::shell_not_started(plan.command.program, child.error()));
    }
    const auto pid = child->process_id();
    {
        // From here on only the master side keeps the terminal open.
        [[maybe_unused]] const platform::PtySlave released = std::move(pair->slave);
    }
    platform::PtyMaster& master = pair->master;
    auto reader = master.clone_reader();
    if (!reader) {
        return make_error(messages::reader_not_taken(reader.error()));
    }
    auto writer = master.take_writer();
    if (!writer) {
        return make_error(messages::writer_not_taken(writer.error()));
    }

    auto credit = std::make_shared<OutputCredit>();
    Session session{std::move(child).value(),
                    SessionInput(std::move(writer).value(), "pty-write-" + options.id), CreditHold(credit),
                    std::move(master)};
    // The threads start before the session takes its place, so that a start without them leaves
    // the table as it was.
    auto [sender, receiver] = make_channel();
    struct Thread {
        std::string name;
        ThreadWork work;
    };
    Thread threads[] = {
        {"pty-read-" + options.id,
         ThreadWork([sender = std::move(sender), reader = std::move(reader).value(), credit]() mutable {
             run_pty_reader(std::move(sender), std::move(reader), std::move(credit));
         })},
        {"pty-pump-" + options.id,
         ThreadWork([receiver = std::move(receiver), sink = std::move(sink), id = options.id]() mutable {
             run_pty_pump(std::move(receiver), std::move(sink), std::move(id));
         })},
    };
    for (auto& [name, work] : threads) {
        if (auto started = start_thread(name, std::move(work)); !started) {
            // A session that could never send its output or "pty:exit" is not started at all:
            // what runs on its terminal is ended here, and dropping it closes the terminal, which
            // ends a reader already running.
            Session* const failed = &session;
            end_sessions({&failed, 1});
            return make_error(messages::shell_not_started(
                plan.command.program, messages::session_thread_not_started(name, started.error())));
        }
    }
    {
        std::scoped_lock lock(table.mutex);
        // A session already under this id is dropped here, under the lock. Its terminal closes
        // with it, so what still runs there is ended first, as pty_kill ends it.
        auto replaced = table.sessions.extract(options.id);
        if (replaced) {
            Session* const old = &replaced.mapped();
            end_sessions({&old, 1});
        }
        table.sessions.emplace(options.id, std::move(session));
    }

    SpawnResult result;
    result.id = std::move(options.id);
    result.pid = pid;
    result.shell = std::move(plan.command.program);
    result.cwd = std::move(plan.command.cwd);
    result.cwd_fallback = plan.cwd_fallback;
    result.requested_cwd = std::move(plan.requested_cwd);
    return result;
}

std::string serialize_spawn_result(const SpawnResult& result) {
    std::string json = "{\"id\":";
    append_json_string(json, result.id);
    json += ",\"pid\":";
    json += result.pid ? std::to_string(*result.pid) : "null";
    json += ",\"shell\":";
    append_json_string(json, result.shell);
    json += ",\"cwd\":";
    append_json_string(json, result.cwd);
    json += ",\"cwdFallback\":";
    json += result.cwd_fallback ? "true" : "false";
    json += ",\"requestedCwd\":";
    if (result.requested_cwd) {
        append_json_string(json, *result.requested_cwd);
    } else {
        json += "null";
    }
    json += '}';
    return json;
}

} // namespace tarnwick::pty
