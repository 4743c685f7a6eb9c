#pragma once
// Test support: the headless host (the dispatcher behind tarnwick-host-cli) in-process, with its
// configuration folder and the home directory in temporary directories (on Windows the user's own
// configuration folder, which no variable moves: the fixtures there take turns with it and find it
// empty), its replies read back as JSON and its events waited for.

#include "host/headless_host.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarnwick::testing {

/// Every output byte of session `id` in `events` (parsed event lines), decoded.
std::string output_bytes(const std::vector<nlohmann::json>& events, const std::string& id);

#ifdef _WIN32
/// Holds the user's configuration folder of the product for one fixture at a time, across the test
/// processes, and removes it on taking and on letting go.
class ConfigFolderTurn {
  public:
    ConfigFolderTurn();
    ~ConfigFolderTurn();
    ConfigFolderTurn(const ConfigFolderTurn&) = delete;
    ConfigFolderTurn& operator=(const ConfigFolderTurn&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

  private:
    void* mutex_;
    std::filesystem::path folder_;
};
#endif

class HostFixture {
  public:
#ifdef _WIN32
    HostFixture() {
#else
    // The user's default shell starts in a home of its own: it reads none of the user's start-up
    // files, which may be slow or print, and leaves no history behind.
    HostFixture() : config_home_("XDG_CONFIG_HOME", config_dir_.text()), home_("HOME", home_dir_.text()) {
#endif
        host_ = std::make_unique<host::HeadlessHost>([this](std::string_view line) { record(line); });
    }

    /// Runs one command and gives its reply line parsed: {"ok": ...} or {"err": "..."}.
    nlohmann::json call(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
        return raw(nlohmann::json({{"cmd", command}, {"args", args}}).dump());
    }

    /// Sends a request line as it stands; gives the reply it wrote.
    nlohmann::json raw(const std::string& line) {
        std::size_t before;
        {
            std::scoped_lock lock(mutex_);
            before = replies_.size();
        }
        host_->handle(line);
        std::scoped_lock lock(mutex_);
        EXPECT_EQ(replies_.size(), before + 1) << "exactly one reply per request: " << line;
        return replies_.size() > before ? replies_.back() : nlohmann::json();
    }

    /// The reply's value, failing the test when it is an error.
    nlohmann::json ok(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
        const auto reply = call(command, args);
        EXPECT_TRUE(reply.contains("ok")) << command << " " << args.dump() << " -> " << reply.dump();
        return reply.value("ok", nlohmann::json());
    }

    /// The reply's error text, failing the test when it succeeded.
    std::string err(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
        const auto reply = call(command, args);
        EXPECT_TRUE(reply.contains("err")) << command << " " << args.dump() << " -> " << reply.dump();
        return reply.value("err", std::string());
    }

    /// Every output byte of session `id` seen so far, decoded.
    std::string output(const std::string& id) const;

    /// Waits until what the session's program wrote (see written_text) holds `text`; false after a
    /// generous limit.
    bool wait_for_output(const std::string& id, const std::string& text);
    bool wait_for_exit(const std::string& id);
    /// Every event line, parsed; every reply line, parsed; every output line as written.
    std::vector<nlohmann::json> events() const;
    std::vector<nlohmann::json> replies() const;
    std::vector<std::string> lines() const;

    host::HeadlessHost& host() { return *host_; }
    /// The product's configuration folder, "com.tarnwick.terminal" in the user's configuration folder.
    std::filesystem::path config_folder() const;
#ifndef _WIN32
    const TempDir& home_dir() const { return home_dir_; }
#endif

  private:
    void record(std::string_view line);
    bool wait(const std::function<bool()>& done);

#ifdef _WIN32
    ConfigFolderTurn config_turn_;
#else
    TempDir config_dir_;
    TempDir home_dir_;
    ScopedEnv config_home_;
    ScopedEnv home_;
#endif
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<nlohmann::json> replies_;
    std::vector<nlohmann::json> events_;
    std::unique_ptr<host::HeadlessHost> host_; // last: finished before the records go
};

} // namespace tarnwick::testing
