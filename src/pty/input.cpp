/*
 * Keeps a session's writes in order with one flag: while `draining` is false the caller writes
 * directly; once a write is left partly done, its rest and every later write queue in `pending`,
 * and a detached writer thread empties them one by one. The thread holds the state through a
 * shared pointer, so it outlives the SessionInput.
 */
#include "pty/input.hpp"

#include "common/messages.hpp"
#include "pty/named_thread.hpp"

#include <deque>
#include <mutex>

namespace tarnwick::pty {

namespace detail {

struct PendingWrite {
    std::string data;
    WriteDone done;
};

struct InputState {
    InputState(platform::PtyWriter input, std::string name)
        : writer(std::move(input)), thread_name(std::move(name)) {}

    /// Used by one thread at a time: the caller while nothing is pending, the writer thread
    /// while it runs.
    platform::PtyWriter writer;
    std::string thread_name;
    std::mutex mutex;
    std::deque<PendingWrite> pending;
    /// A writer thread is running and owns `writer` until it finds `pending` empty.
    bool draining = false;
};

} // namespace detail

namespace {

using detail::InputState;
using detail::PendingWrite;

Result<void> write_failed(std::string reason) {
    return make_error(messages::write_failed(reason));
}

Result<void> flushed(platform::PtyWriter& writer) {
    if (auto flush = writer.flush(); !flush) {
        return make_error(messages::flush_failed(flush.error()));
    }
    return {};
}

void drain(std::shared_ptr<InputState> state) {
    while (true) {
        PendingWrite next;
        {
            std::scoped_lock lock(state->mutex);
            // Clearing the flag under the same lock as the empty check means a write that then
            // sees it false finds no thread still using the writer.
            if (state->pending.empty()) {
                state->draining = false;
                return;
            }
            next = std::move(state->pending.front());
            state->pending.pop_front();
        }
        auto written = state->writer.write_all(next.data);
        // The callback runs without the lock held, so it may call write again; that write queues
        // behind the rest.
        next.done(written ? flushed(state->writer) : write_failed(std::move(written).error()));
    }
}

} // namespace

SessionInput::SessionInput(platform::PtyWriter writer, std::string thread_name)
    : state_(std::make_shared<InputState>(std::move(writer), std::move(thread_name))) {}

void SessionInput::write(std::string data, WriteDone done) {
    InputState& state = *state_;
    {
        std::scoped_lock lock(state.mutex);
        // Queued rather than written, so it cannot overtake bytes still waiting.
        if (state.draining) {
            state.pending.push_back({std::move(data), std::move(done)});
            return;
        }
    }
    // Nothing is pending, so nothing else touches the writer: a keystroke is written right here.
    auto written = state.writer.write_some(data);
    if (!written) {
        done(write_failed(std::move(written).error()));
        return;
    }
    if (*written == data.size()) {
        done(flushed(state.writer));
        return;
    }
    // Only the unwritten tail is queued: 3 of 10 bytes taken leaves 7.
    data.erase(0, *written);
    {
        std::scoped_lock lock(state.mutex);
        state.pending.push_back({std::move(data), std::move(done)});
        state.draining = true;
    }
    if (!start_named_thread(state.thread_name, ThreadWork([shared = state_] { drain(shared); }))) {
        // Other writes may have queued since the flag was set, so every pending write is failed,
        // and the flag is cleared so that the next write tries the writer directly again.
        std::deque<PendingWrite> failed;
        {
            std::scoped_lock lock(state.mutex);
            failed.swap(state.pending);
            state.draining = false;
        }
        for (auto& write : failed) {
            write.done(write_failed(messages::writer_thread_not_started));
        }
    }
}

} // namespace tarnwick::pty
