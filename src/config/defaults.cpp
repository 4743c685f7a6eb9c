/*
 * Builds the default settings and configuration from fixed values, and makes ids from a prefix,
 * the wall clock and a process-wide counter.
 */
#include "config/defaults.hpp"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>

namespace tarnwick::config {
namespace {

void append_hex(std::string& out, std::uint64_t value) {
    char buffer[16];
    // Sixteen hexadecimal digits hold any 64-bit value, so the conversion fits the buffer;
    // to_chars writes lower-case digits with no prefix and no terminator.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    out.append(buffer, written.ptr);
}

} // namespace

Settings default_settings() {
    Settings s;
    s.font_family = default_font_family;
    s.font_size = 14;
    s.line_height = 1.25F;
    s.letter_spacing = 0;
    s.cursor_style = "bar";
    s.cursor_blink = true;
    s.theme = "tarn-dark";
    s.locale = "system";
    s.default_shell = "";
    s.default_cwd = "";
    s.scrollback = 100000;
    s.padding = 8;
    s.alt_screen_wheel = true;
    return s;
}

ConfigFile default_config() {
    ConfigFile config;
    config.schema_version = 1;
    config.settings = default_settings();
    config.window = WindowState{1180, 780, false};
    return config;
}

std::string new_id(std::string_view prefix) {
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t taken = counter.fetch_add(1);
    const auto since_epoch = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives 0 rather than a negative count cast to a huge unsigned value.
    const auto micros =
        since_epoch.count() < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(since_epoch.count());

    std::string id(prefix);
    id.push_back('-');
    append_hex(id, micros);
    id.push_back('-');
    append_hex(id, taken);
    return id;
}

} // namespace tarnwick::config
