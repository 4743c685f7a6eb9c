#include "host/system_commands.hpp"

#include "common/ascii_case.hpp"
#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "common/text.hpp"
#include "platform/file_info.hpp"
#include "platform/open_url.hpp"
#include "platform/platform_name.hpp"

namespace tarnwick::host {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool is_web_address(std::string_view url) {
    // The opener would be given the address only up to a zero byte.
    if (url.find('\0') != std::string_view::npos) {
        return false;
    }
    // Only the first eight characters decide, and the only characters whose Unicode lower case is
    // one of "http:/s" are their ASCII capitals, so an ASCII comparison is the Unicode rule here.
    const std::string_view text = trim_unicode_space(url);
    return starts_with_ignoring_case(text, "http://") || starts_with_ignoring_case(text, "https://");
}

Result<void> open_url(std::string_view url) {
    if (!is_web_address(url)) {
        return make_error(messages::not_a_web_address(url));
    }
    return platform::open_in_default_program(url);
}

bool path_exists(std::string_view path) {
    // The system would look the path up only as far as a zero byte.
    const std::string_view trimmed = trim_unicode_space(path);
    return !trimmed.empty() && trimmed.find('\0') == std::string_view::npos &&
           platform::is_directory(trimmed);
}

std::string serialize_shells(const std::vector<discovery::ShellEntry>& shells) {
    std::string out = "[";
    for (const discovery::ShellEntry& shell : shells) {
        if (out.size() > 1) {
            out += ',';
        }
        out += "{\"name\":";
        append_json_string(out, shell.name);
        out += ",\"path\":";
        append_json_string(out, shell.path);
        out += '}';
    }
    out += ']';
    return out;
}

std::string system_info_json(const webview::App& app, std::string_view config_path) {
    std::string out = "{\"os\":";
    append_json_string(out, platform::os_name());
    out += ",\"defaultShell\":";
    append_json_string(out, to_utf8_lossy(discovery::default_shell()));
    out += ",\"homeDir\":";
    append_json_string(out, discovery::home_dir());
    out += ",\"configPath\":";
    append_json_string(out, config_path);
    out += ",\"appVersion\":";
    append_json_string(out, app.product().version);
    out += '}';
    return out;
}

} // namespace tarnwick::host
