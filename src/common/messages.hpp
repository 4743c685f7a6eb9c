#pragma once
// Every text the host can give a user, in one place: the host's own errors are in Simplified
// Chinese, most of them "what failed: why", the why being the system's or an inner message below;
// the errors of reading a command's arguments, and the inner texts of the web-view layer and the
// platform, are in English. Grouped by where they arise; the code refers to them by these names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::messages {
namespace detail {

inline std::string join(std::string_view prefix, std::string_view reason) {
    std::string text(prefix);
    text += reason;
    return text;
}

} // namespace detail

// ---- Loading the configuration: why a file was not used as it stood (config_load's reply) ----

inline std::string config_unreadable(std::string_view reason) {
    return detail::join("读取配置文件失败: ", reason);
}
inline constexpr const char* config_empty = "配置文件为空";
inline std::string config_not_json(std::string_view reason) {
    return detail::join("配置文件 JSON 解析失败: ", reason);
}
inline constexpr const char* config_not_object = "配置文件顶层不是对象";
inline std::string config_fields_invalid(std::string_view reason) {
    return detail::join("配置文件字段不合法: ", reason);
}
inline constexpr const char* config_defaults_filled_in = "配置缺少字段，已按默认值补齐";

// ---- The configuration folder and saving (config_path, config_save, config_reset) ----

inline std::string config_dir_unknown(std::string_view reason) {
    return detail::join("获取配置目录失败: ", reason);
}
inline std::string config_dir_not_created(std::string_view reason) {
    return detail::join("创建配置目录失败: ", reason);
}
inline std::string temporary_config_not_created(std::string_view reason) {
    return detail::join("创建临时配置文件失败: ", reason);
}
inline std::string temporary_config_not_written(std::string_view reason) {
    return detail::join("写入临时配置文件失败: ", reason);
}
inline std::string temporary_config_not_synced(std::string_view reason) {
    return detail::join("同步临时配置文件失败: ", reason);
}
/// The existing file could not be replaced: it is unchanged, the new text stays in the temporary file.
inline std::string old_config_not_replaced(std::string_view reason) {
    return detail::join("替换旧配置文件失败: ", reason);
}
inline std::string config_not_replaced(std::string_view reason) {
    return detail::join("替换配置文件失败: ", reason);
}

// ---- Sessions (pty_spawn, pty_write, pty_resize) ----

inline std::string terminal_not_opened(std::string_view reason) {
    return detail::join("打开伪终端失败: ", reason);
}
inline std::string shell_not_started(std::string_view program, std::string_view reason) {
    return "启动 shell 失败(" + std::string(program) + "): " + std::string(reason);
}
inline std::string reader_not_taken(std::string_view reason) {
    return detail::join("获取 PTY 读取端失败: ", reason);
}
inline std::string writer_not_taken(std::string_view reason) {
    return detail::join("获取 PTY 写入端失败: ", reason);
}
inline std::string write_failed(std::string_view reason) {
    return detail::join("写入 PTY 失败: ", reason);
}
inline std::string flush_failed(std::string_view reason) {
    return detail::join("刷新 PTY 失败: ", reason);
}
inline std::string resize_failed(std::string_view reason) {
    return detail::join("调整 PTY 尺寸失败: ", reason);
}
inline std::string pane_not_found(std::string_view id) {
    return "面板 " + std::string(id) + " 不存在";
}
/// The reason of a failed write when the session's writer thread cannot be started.
inline constexpr const char* writer_thread_not_started = "cannot start the session's writer thread";
/// The reason of a failed start (shell_not_started) when one of the session's output threads cannot
/// be started.
inline std::string session_thread_not_started(std::string_view thread, std::string_view reason) {
    return "cannot start the session's thread " + std::string(thread) + ": " + std::string(reason);
}

// ---- System commands (open_url) ----

inline std::string not_a_web_address(std::string_view url) {
    return detail::join("仅支持 http/https 链接: ", url);
}

// ---- Reading a command's arguments, in the web-view layer's words ----

inline std::string command_not_found(std::string_view command) {
    return "command " + std::string(command) + " not found";
}
inline std::string state_not_managed(std::string_view command) {
    return "state not managed for command " + std::string(command);
}
inline std::string missing_key(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}
/// `message` is the JSON reader's (below).
inline std::string invalid_args(std::string_view key, std::string_view command, std::string_view message) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(message);
}

// ---- The JSON reader: why a value does not fit (command arguments, the configuration's fields) ----
// A value's description is one of "null", "boolean `true`", "integer `5`", "floating point `8.0`",
// "string \"x\"", "sequence", "map" (see describe_json_value).

inline std::string invalid_type(std::string_view description, std::string_view expected) {
    return "invalid type: " + std::string(description) + ", expected " + std::string(expected);
}
inline std::string invalid_value(std::string_view description, std::string_view expected) {
    return "invalid value: " + std::string(description) + ", expected " + std::string(expected);
}
inline std::string missing_field(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}
inline std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}
inline std::string unknown_variant(std::string_view text, std::string_view first, std::string_view second) {
    return "unknown variant `" + std::string(text) + "`, expected `" + std::string(first) + "` or `" +
           std::string(second) + "`";
}
inline std::string layout_too_deep(int levels) {
    return "layout nested deeper than " + std::to_string(levels) + " levels";
}
/// The web-view layer's own reads: a text argument, and the dialog's options.
inline constexpr const char* expected_string = "expected a string";
inline constexpr const char* expected_dialog_options = "expected an object of dialog options";
inline std::string dialog_option_not_boolean(std::string_view key) {
    return "`" + std::string(key) + "` must be a boolean";
}
inline std::string dialog_option_not_string(std::string_view key) {
    return "`" + std::string(key) + "` must be a string";
}

// ---- The web-view layer: the bridge, the windows and the plug-ins ----

inline constexpr const char* malformed_bridge_message = "malformed bridge message";
inline constexpr const char* invoke_key_mismatch = "the invoke key does not match: the call was refused";
inline std::string not_allowed_in_window(std::string_view command, std::string_view window) {
    return std::string(command) + " is not allowed in the window " + std::string(window);
}
inline std::string not_in_scope(std::string_view address, std::string_view command) {
    return "the address " + std::string(address) + " is not allowed by the scope of " + std::string(command);
}
inline std::string ended_unanswered(std::string_view command) {
    return "command " + std::string(command) + " ended without an answer";
}
inline constexpr const char* windows_closed = "the application's windows are closed";
inline constexpr const char* clipboard_without_text = "the clipboard holds no text";
/// Window operations; the setup hook, their one user, does not pass these on.
inline constexpr const char* window_destroyed = "the window has been destroyed";
inline constexpr const char* invalid_window_size = "invalid window size";
inline constexpr const char* no_window = "there is no window";
/// Why a window's page process ended, and what became of the page: written to standard error.
inline constexpr const char* page_process_crashed = "crashed";
inline constexpr const char* page_process_out_of_memory = "exceeded its memory limit";
inline constexpr const char* page_process_ended = "was ended";
inline std::string page_reloaded(std::string_view reason) {
    return "the page's web process " + std::string(reason) + ": loading the page again";
}
inline std::string page_given_up(std::string_view reason, int times, long long seconds) {
    return "the page's web process " + std::string(reason) + " (it has ended " + std::to_string(times) +
           " times within " + std::to_string(seconds) + " s): giving up";
}

// ---- The platform: the inner reasons of the session and configuration errors above ----

inline std::string exec_failed(std::string_view command_line, std::string_view cwd, std::string_view reason) {
    return "exec `" + std::string(command_line) + "` in cwd `" + std::string(cwd) +
           "` failed: " + std::string(reason);
}
/// Windows: the process in the pseudo-console could not be created.
inline std::string process_not_created(std::string_view command_line, std::string_view cwd,
                                       std::string_view reason) {
    return "CreateProcessW `" + std::string(command_line) + "` in cwd `" + std::string(cwd) +
           "` failed: " + std::string(reason);
}
/// Windows: `result` is the HRESULT as a signed number.
inline std::string console_not_created(std::int32_t result) {
    return "failed to create psuedo console: HRESULT " + std::to_string(result);
}
inline std::string argument_not_encodable(std::string_view text) {
    return "invalid encoding for command line argument " + std::string(text);
}
inline std::string variable_name_invalid(std::string_view name) {
    return "invalid environment variable name " + std::string(name);
}
inline std::string console_not_resized(std::uint16_t cols, std::uint16_t rows, std::string_view reason) {
    return "failed to resize console to " + std::to_string(cols) + "x" + std::to_string(rows) + ": " +
           std::string(reason);
}
inline constexpr const char* writer_taken_twice = "cannot take writer more than once";
inline constexpr const char* terminal_closed = "the terminal has been closed";
inline constexpr const char* no_config_home = "neither XDG_CONFIG_HOME nor HOME names a folder";
/// A FIFO, a device or a socket where a file is read or written.
inline constexpr const char* not_a_regular_file = "not a regular file";
inline std::string file_too_large(std::size_t max_size) {
    return "file too large: more than " + std::to_string(max_size) + " bytes";
}

// ---- Start-up: written to standard error, then the process stops ----

inline std::string startup_thread_not_created(std::string_view reason) {
    return detail::join("unable to create thread with 8MiB stack: ", reason);
}
inline constexpr const char* context_not_built = "the application context was not built";
inline std::string application_failed(std::string_view reason) {
    return detail::join("error while running the application: ", reason);
}
inline std::string setup_hook_failed(std::string_view reason) {
    return detail::join("error in the setup hook: ", reason);
}
inline constexpr const char* no_display = "cannot open the display";
inline std::string test_script_unreadable(std::string_view reason) {
    return detail::join("cannot read the test script: ", reason);
}
/// Written to standard error; the program goes on, and a logout's signals end it at once.
inline std::string termination_signals_not_handled(std::string_view reason) {
    return detail::join(
        "cannot handle the termination signals, which will end the program without clean-up: ", reason);
}

// ---- tarnwick-host-cli, the development tool ----

inline constexpr const char* malformed_request = R"(a request is {"cmd": "<name>", "args": {...}})";
inline constexpr const char* host_finished = "the host has finished";

} // namespace tarnwick::messages
