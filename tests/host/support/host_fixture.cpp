/*
 * Records every line the headless host writes and parses it as JSON, filing lines that have an
 * "event" key as events and all others as replies. The records are guarded by one mutex, and a
 * condition variable is woken after each line. Waiting helpers either block on that condition or
 * poll with eventually. On Windows, a named mutex lets only one fixture at a time, across test
 * processes, use the real configuration folder.
 */
#include "support/host_fixture.hpp"

#include "platform/fs.hpp"
#include "support/base64_decode.hpp"
#include "support/eventually.hpp"
#include "support/session_program.hpp"

#include <gtest/gtest.h>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick::testing {

#ifdef _WIN32
ConfigFolderTurn::ConfigFolderTurn()
    : mutex_(::CreateMutexW(nullptr, FALSE, L"Local\\tarnwick-test-configuration-folder")) {
    // An abandoned turn (a test process that died holding it) is taken over like a free one.
    ::WaitForSingleObject(mutex_, INFINITE);
    folder_ = platform::app_config_dir("com.tarnwick.terminal").value();
    std::error_code ignored;
    // Each turn starts from an empty folder; errors are ignored, because the folder may not exist
    // yet.
    std::filesystem::remove_all(folder_, ignored);
}

ConfigFolderTurn::~ConfigFolderTurn() {
    std::error_code ignored;
    // The folder is removed before the mutex is released, so the next holder never sees this
    // fixture's files.
    std::filesystem::remove_all(folder_, ignored);
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
}

std::filesystem::path HostFixture::config_folder() const {
    return config_turn_.folder();
}
#else
std::filesystem::path HostFixture::config_folder() const {
    // On POSIX systems XDG_CONFIG_HOME points at config_dir_, which keeps the folder inside the
    // temporary directory.
    return config_dir_.path() / "com.tarnwick.terminal";
}
#endif

void HostFixture::record(std::string_view line) {
    // Every line must be JSON; one that is not fails the test right here.
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    // Parsing with exceptions off yields a discarded value. Such a line is still kept in lines_
    // and, having no "event" key, lands in replies_.
    EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << line;
    {
        std::scoped_lock lock(mutex_);
        lines_.emplace_back(line);
        (parsed.contains("event") ? events_ : replies_).push_back(std::move(parsed));
    }
    changed_.notify_all();
}

// Appends the decoded data of each matching pty:output event in order; a chunk that is not valid
// Base64 adds "<invalid>".
std::string output_bytes(const std::vector<nlohmann::json>& events, const std::string& id) {
    std::string bytes;
    for (const auto& event : events) {
        if (event["event"] == "pty:output" && event["payload"]["id"] == id) {
            bytes += base64_decode(event["payload"]["data"].get<std::string>());
        }
    }
    return bytes;
}

std::string HostFixture::output(const std::string& id) const {
    std::scoped_lock lock(mutex_);
    return output_bytes(events_, id);
}

// done runs while the mutex is held, so it may read events_ directly, as wait_for_exit does. The
// result is done's value after at most 10 seconds.
bool HostFixture::wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), done);
}

bool HostFixture::wait_for_output(const std::string& id, const std::string& text) {
    // Polls instead of waiting on the condition, because output() takes the mutex itself.
    return eventually([&] { return written_text(output(id)).find(text) != std::string::npos; });
}

bool HostFixture::wait_for_exit(const std::string& id) {
    return wait([&] {
        for (const auto& event : events_) {
            if (event["event"] == "pty:exit" && event["payload"]["id"] == id) {
                return true;
            }
        }
        return false;
    });
}

std::vector<nlohmann::json> HostFixture::events() const {
    // Returns a copy made under the lock, so callers can read it while record keeps appending.
    std::scoped_lock lock(mutex_);
    return events_;
}

std::vector<nlohmann::json> HostFixture::replies() const {
    std::scoped_lock lock(mutex_);
    return replies_;
}

std::vector<std::string> HostFixture::lines() const {
    std::scoped_lock lock(mutex_);
    return lines_;
}

} // namespace tarnwick::testing
