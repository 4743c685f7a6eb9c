/*
 * The reader counts each read against the credit before queuing it, and on returning drops its
 * sender, which closes the channel; the pump then drains what is queued, so output queued before
 * the end is still emitted before "pty:exit" unless an emit fails.
 */
#include "pty/output.hpp"

#include "common/json_text.hpp"
#include "pty/base64.hpp"

#include <vector>

namespace tarnwick::pty {

void run_pty_reader(BlockSender sender, platform::PtyReader reader, std::shared_ptr<OutputCredit> credit) {
    std::vector<char> buffer(read_block_size);
    while (true) {
        credit->wait_for_room();
        const auto n = reader.read(buffer.data(), buffer.size());
        // A failed read and a read of zero bytes both mean the terminal's output has ended.
        if (!n || *n == 0) {
            return;
        }
        credit->read(*n);
        if (!sender.send(Block(buffer.data(), *n))) {
            return;
        }
    }
}

void run_pty_pump(BlockReceiver receiver, std::shared_ptr<EventSink> sink, std::string id) {
    std::string prefix = "{\"id\":";
    append_json_string(prefix, id);
    prefix += ",\"data\":\"";
    constexpr std::string_view suffix = "\"}";

    std::string batch;
    batch.reserve(8192);
    while (auto block = receiver.recv()) {
        batch += *block;
        // The limit is checked before each block, so a batch may pass it by up to one block:
        // 524000 bytes plus a 32768-byte block make 556768.
        while (batch.size() < batch_limit) {
            auto more = receiver.try_recv();
            if (!more) {
                break;
            }
            batch += *more;
        }
        // The Base64 text goes straight into the payload: it needs no JSON escaping.
        std::string payload;
        payload.resize(prefix.size() + base64_encoded_size(batch.size()) + suffix.size());
        char* out = payload.data();
        out = std::copy(prefix.begin(), prefix.end(), out);
        out = base64_encode(batch, out);
        std::copy(suffix.begin(), suffix.end(), out);
        batch.clear();
        if (!sink->emit("pty:output", std::move(payload))) {
            break;
        }
    }
    // Emitted once the loop ends for any reason, a failed emit included; its own outcome is not
    // used.
    [[maybe_unused]] const auto ignored = sink->emit("pty:exit", pty_exit_payload(id));
}

std::string pty_exit_payload(std::string_view id) {
    std::string payload = "{\"id\":";
    append_json_string(payload, id);
    payload += ",\"code\":null}";
    return payload;
}

} // namespace tarnwick::pty
