#pragma once
// Terminal sessions: one shell per pane in its own pseudo-terminal, kept in the session table
// under the pane's id. Writing to, resizing and ending them; starting them is in spawn.hpp.

#include "common/result.hpp"
#include "platform/child_process.hpp"
#include "platform/terminal.hpp"
#include "pty/credit.hpp"
#include "pty/input.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwick::pty {

/// One running shell: its terminal's master side, the terminal's input and the process, and
/// how far its reading may run ahead of the page.
struct Session {
    // Declared in reverse, since members are released last-declared first: the terminal goes
    // first, then its output credit, its input, then the process handle.
    platform::PtyChild child;
    SessionInput writer;
    CreditHold credit;
    platform::PtyMaster master;
};

/// Hashing that lets the table be searched with a string_view.
struct SessionIdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};

/// The sessions by pane id (compared byte for byte), guarded by one mutex that is held only for
/// the map access and the call on that one session.
struct SessionTable {
    std::mutex mutex;
    std::unordered_map<std::string, Session, SessionIdHash, std::equal_to<>> sessions;
};

/// The number of sessions in the table, counted under its lock.
std::size_t session_count(SessionTable& table);

/// Writes `data` unchanged to the session's input, after every earlier write to it, and tells
/// `done` the outcome (see WriteDone: at once for a write the terminal takes, later for one that
/// must wait for room). An unknown id is told at once.
void write_session(SessionTable& table, std::string_view id, std::string data, WriteDone done);

/// Resizes the session's terminal; 0 is raised to 1.
Result<void> resize_session(SessionTable& table, std::string_view id, std::uint16_t cols, std::uint16_t rows);

/// Tells the session that the page has taken in `bytes` more of its output and, when given, the
/// window it may have outstanding from now on (see OutputCredit). An unknown id does nothing: the
/// session may have ended while the output was on its way.
void acknowledge_output(SessionTable& table, std::string_view id, std::uint64_t bytes,
                        std::optional<std::uint64_t> window = std::nullopt);

/// Removes the session, hangs up everything that runs on its terminal (see end_sessions), then
/// closes the terminal, all under the table's lock. Returns without waiting for what it ends: the
/// hang-up goes on on its own. An unknown id does nothing.
platform::HangUp kill_session(SessionTable& table, std::string_view id);

/// Kills every session in the table, as kill_session does, all of them at once.
platform::HangUp kill_all_sessions(SessionTable& table);

/// Hangs up what runs on the sessions' terminals (their shells and every job started there: see
/// platform::hang_up), which then owns the shells. Dropping the sessions afterwards closes their
/// terminals.
platform::HangUp end_sessions(std::span<Session* const> sessions);

} // namespace tarnwick::pty
