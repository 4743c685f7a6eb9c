#pragma once
// Starting a session: what the page asks for, what will run, and the reply.

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "pty/event_sink.hpp"
#include "pty/named_thread.hpp"
#include "pty/session.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::pty {

/// What the page asks for when it starts a session.
struct SpawnOptions {
    std::string id;
    /// The program; absent or blank means the default shell.
    std::optional<std::string> shell;
    /// The shell's arguments; when empty, PowerShell gets "-NoLogo".
    std::vector<std::string> args;
    /// The working directory; absent or blank means the home directory.
    std::optional<std::string> cwd;
    /// The page's theme; it chooses the colour hint COLORFGBG.
    std::optional<std::string> theme;
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
    /// Extra variables for the child, applied after all others.
    std::map<std::string, std::string> env;
};

/// The reply to a successful start.
struct SpawnResult {
    std::string id;
    std::optional<std::uint32_t> pid;
    /// The shell text that was started (the trimmed option or the default shell).
    std::string shell;
    /// The working directory actually used.
    std::string cwd;
    /// True when the requested directory was not an existing directory and the home directory
    /// was taken instead.
    bool cwd_fallback = false;
    /// The requested directory as sent, when `cwd_fallback` is true.
    std::optional<std::string> requested_cwd;
};

/// `result` as compact JSON with the keys id, pid, shell, cwd, cwdFallback, requestedCwd.
std::string serialize_spawn_result(const SpawnResult& result);

/// What a start will run, worked out from the options before anything is opened.
struct SpawnPlan {
    /// The shell, its arguments, directory and the environment set over the host's own.
    platform::PtyCommand command;
    bool cwd_fallback = false;
    std::optional<std::string> requested_cwd;
};

SpawnPlan plan_spawn(const SpawnOptions& options);

/// Starts a shell for `options.id` in a new terminal, starts its reader and pump threads, which
/// emit its output to `sink`, and puts it into the table (replacing and dropping a session already
/// there under that id). When a thread cannot be started, the shell is ended, its terminal closed
/// and the table left as it was. `start_thread` starts the threads.
Result<SpawnResult> spawn_session(SessionTable& table, std::shared_ptr<EventSink> sink, SpawnOptions options,
                                  const ThreadStart& start_thread = start_named_thread);

} // namespace tarnwick::pty
