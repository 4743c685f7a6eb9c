#pragma once
// The host's small system commands: opening a web address, testing a directory, the installed
// shells as the page gets them and the facts about the host that the page shows.

#include "common/result.hpp"
#include "discovery/shell_discovery.hpp"
#include "webview/app.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::host {

/// Whether `url`, trimmed of Unicode white space and lower-cased, begins with "http://" or
/// "https://", and holds no zero byte (the system would take the address only up to it).
bool is_web_address(std::string_view url);

/// Hands `url`, exactly as given, to the desktop's opener after the check above. Errors:
/// "仅支持 http/https 链接: {url}", or the system's text when the opener cannot be started.
Result<void> open_url(std::string_view url);

/// Whether `path`, trimmed of Unicode white space, names an existing directory (links followed).
/// A path holding a zero byte names none.
bool path_exists(std::string_view path);

/// The list as a compact JSON array of {name, path}.
std::string serialize_shells(const std::vector<discovery::ShellEntry>& shells);

/// The `system_info` reply: os, defaultShell, homeDir, configPath, appVersion.
std::string system_info_json(const webview::App& app, std::string_view config_path);

} // namespace tarnwick::host
