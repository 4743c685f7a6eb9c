#pragma once
// The host's dispatcher, command table, setup hook and window listener without a window: one JSON
// request in, one JSON reply line out, and every event as a line of its own. tarnwick-host-cli is
// this over standard input and output; the dispatcher tests use it in-process.

#include "webview/app.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::host {

class HeadlessHost {
  public:
    /// `write_line` receives every output line without its line break: replies on the calling
    /// thread (a write that must wait for room in its terminal is answered later, on the session's
    /// writer thread), events on the sessions' threads; calls never overlap. The setup hook runs
    /// here.
    explicit HeadlessHost(std::function<void(std::string_view line)> write_line);
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;
    /// Ends every session, as the window's destroyed event does (see finish).
    ~HeadlessHost();

    /// Runs one request, `{"cmd": "...", "args": {...}}`, and writes its reply line (see above):
    /// `{"ok": <reply>}` or `{"err": "<error text>"}`. A blank line is ignored.
    void handle(std::string_view request);

    /// Ends every session as the window's destroyed event does; later events are not written.
    void finish();

    webview::App& app() { return *app_; }

    /// Where the lines go (defined with the host).
    struct Output;

  private:
    std::shared_ptr<Output> output_;
    std::shared_ptr<webview::App> app_;
    bool finished_ = false;
};

} // namespace tarnwick::host
