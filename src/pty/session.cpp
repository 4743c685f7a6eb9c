#include "pty/session.hpp"

#include "common/messages.hpp"

#include <vector>

namespace tarnwick::pty {

namespace {

Error unknown_session(std::string_view id) {
    return make_error(messages::pane_not_found(id));
}

} // namespace

std::size_t session_count(SessionTable& table) {
    std::scoped_lock lock(table.mutex);
    return table.sessions.size();
}

void write_session(SessionTable& table, std::string_view id, std::string data, WriteDone done) {
    std::unique_lock lock(table.mutex);
    const auto it = table.sessions.find(id);
    if (it == table.sessions.end()) {
        lock.unlock();
        done(unknown_session(id));
        return;
    }
    it->second.writer.write(std::move(data), std::move(done));
}

Result<void> resize_session(SessionTable& table, std::string_view id, std::uint16_t cols,
                            std::uint16_t rows) {
    std::scoped_lock lock(table.mutex);
    const auto it = table.sessions.find(id);
    if (it == table.sessions.end()) {
        return unknown_session(id);
    }
    const platform::PtySize size{std::max<std::uint16_t>(cols, 1), std::max<std::uint16_t>(rows, 1)};
    if (auto resized = it->second.master.resize(size); !resized) {
        return make_error(messages::resize_failed(resized.error()));
    }
    return {};
}

void acknowledge_output(SessionTable& table, std::string_view id, std::uint64_t bytes,
                        std::optional<std::uint64_t> window) {
    std::scoped_lock lock(table.mutex);
    if (const auto it = table.sessions.find(id); it != table.sessions.end()) {
        (*it->second.credit).acknowledge(bytes, window);
    }
}

platform::HangUp kill_session(SessionTable& table, std::string_view id) {
    std::scoped_lock lock(table.mutex);
    const auto it = table.sessions.find(id);
    if (it == table.sessions.end()) {
        return platform::hang_up({});
    }
    // `node` is dropped as this returns, before the lock is released: closing the terminal ends
    // the session's output, so its pump emits "pty:exit".
    auto node = table.sessions.extract(it);
    Session* const ended = &node.mapped();
    return end_sessions({&ended, 1});
}

platform::HangUp kill_all_sessions(SessionTable& table) {
    std::scoped_lock lock(table.mutex);
    // Taken out together, so that their terminals are hung up at once and share one grace.
    std::vector<decltype(table.sessions)::node_type> nodes;
    std::vector<Session*> ended;
    nodes.reserve(table.sessions.size());
    while (!table.sessions.empty()) {
        nodes.push_back(table.sessions.extract(table.sessions.begin()));
        ended.push_back(&nodes.back().mapped());
    }
    return end_sessions(ended);
}

platform::HangUp end_sessions(std::span<Session* const> sessions) {
    std::vector<platform::PtyChild> children;
    children.reserve(sessions.size());
    for (Session* session : sessions) {
        children.push_back(std::move(session->child));
    }
    // The hang-up keeps each shell until it has ended, so that no shell's process id, and with it
    // its session's id, can pass to another process while the hang-up looks for that session.
    return platform::hang_up(std::move(children));
}

} // namespace tarnwick::pty
