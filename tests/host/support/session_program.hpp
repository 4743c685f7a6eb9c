#pragma once
// Test support: programs for sessions that behave alike on both systems, and what they wrote as a
// test compares it. On POSIX systems a session runs `/bin/sh -c` with a script; on Windows, where a
// program started in a pseudo-console must open the console itself, the console test program
// (console_program.cpp) runs the equivalent steps.

#include "support/processes.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

/// The variable that names the user's home directory.
#ifdef _WIN32
inline constexpr const char* home_variable = "USERPROFILE";
#else
inline constexpr const char* home_variable = "HOME";
#endif

/// A session's program and its arguments.
struct ProgramCall {
    std::string shell;
    std::vector<std::string> args;
};

/// A shell that reads commands from its terminal: sh on POSIX systems; on Windows the console test
/// program, which reads its steps a line at a time.
inline std::string interactive_shell() {
#ifdef _WIN32
    return path_text(test_tool("tarnwick-test-console"));
#else
    return "/bin/sh";
#endif
}

/// `/bin/sh -c posix_script` on POSIX systems; the console test program with `windows_steps` on
/// Windows.
inline ProgramCall script([[maybe_unused]] std::string posix_script,
                          [[maybe_unused]] std::vector<std::string> windows_steps) {
#ifdef _WIN32
    return {path_text(test_tool("tarnwick-test-console")), std::move(windows_steps)};
#else
    return {"/bin/sh", {"-c", std::move(posix_script)}};
#endif
}

/// The bytes a session's program wrote, as the tests compare them: on POSIX systems exactly as they
/// came; on Windows the text the pseudo-console drew, without the control sequences it draws the
/// screen with (it renders the program's output anew rather than passing it on).
inline std::string written_text(std::string_view output) {
#ifdef _WIN32
    std::string text;
    for (std::size_t pos = 0; pos < output.size(); ++pos) {
        if (output[pos] != '\x1b') {
            text.push_back(output[pos]);
            continue;
        }
        if (pos + 1 >= output.size()) {
            break;
        }
        const char kind = output[++pos];
        if (kind == '[') {
            // A control sequence ends with its final byte, from "@" to "~".
            while (++pos < output.size() && (output[pos] < '@' || output[pos] > '~')) {
            }
        } else if (kind == ']') {
            // An operating-system command ends with BEL or with ESC "\".
            while (++pos < output.size() && output[pos] != '\a' &&
                   !(output[pos] == '\x1b' && pos + 1 < output.size() && output[pos + 1] == '\\')) {
            }
            if (pos < output.size() && output[pos] == '\x1b') {
                ++pos;
            }
        } else if (kind == '(' || kind == ')') {
            ++pos; // a character set: one more byte
        }
    }
    return text;
#else
    return std::string(output);
#endif
}

} // namespace tarnwick::testing
