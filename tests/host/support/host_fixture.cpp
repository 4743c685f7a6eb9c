#include "support/host_fixture.hpp"

#include "support/eventually.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <thread>

namespace tarnwick::testing {

void HostFixture::record(std::string_view line) {
    // Every line must be JSON; one that is not fails the test right here.
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << line;
    {
        std::scoped_lock lock(mutex_);
        lines_.emplace_back(line);
        (parsed.contains("event") ? events_ : replies_).push_back(std::move(parsed));
    }
    changed_.notify_all();
}

std::string HostFixture::output(const std::string& id) const {
    std::string bytes;
    std::scoped_lock lock(mutex_);
    for (const auto& event : events_) {
        if (event["event"] == "pty:output" && event["payload"]["id"] == id) {
            const std::string data = event["payload"]["data"];
            gsize length = 0;
            guchar* decoded = g_base64_decode(data.c_str(), &length);
            bytes.append(reinterpret_cast<const char*>(decoded), length);
            g_free(decoded);
        }
    }
    return bytes;
}

bool HostFixture::wait(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), done);
}

bool HostFixture::wait_for_output(const std::string& id, const std::string& text) {
    return eventually([&] { return output(id).find(text) != std::string::npos; });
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
