/*
 * Checks a PtyCommand field by field and stops at the first text the system could not take, naming
 * it in the error; names and values are checked pair by pair.
 */
#include "platform/portable/command_check.hpp"

#include "common/messages.hpp"

namespace tarnwick::platform::portable {

Result<void> check_encodable(const PtyCommand& command) {
    const auto has_nul = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
    const auto refuse = [](std::string_view text) {
        return make_error(messages::argument_not_encodable(text));
    };
    // When both fields hold a zero byte, the error names the program.
    if (has_nul(command.program) || has_nul(command.cwd)) {
        return refuse(has_nul(command.program) ? command.program : command.cwd);
    }
    for (const auto& arg : command.args) {
        if (has_nul(arg)) {
            return refuse(arg);
        }
    }
    for (const auto& [name, value] : command.env) {
        // A bad name is reported before its value is looked at.
        if (name.empty() || name.find('=') != std::string::npos || has_nul(name)) {
            return make_error(messages::variable_name_invalid(name));
        }
        if (has_nul(value)) {
            return refuse(value);
        }
    }
    return {};
}

} // namespace tarnwick::platform::portable
