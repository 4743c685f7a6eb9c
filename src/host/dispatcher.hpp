#pragma once
// The command dispatcher: the program's commands, matched by name, their arguments read
// and checked, each answered exactly once.

#include "webview/invocation.hpp"

namespace tarnwick::host {

/// Runs the command named by the invocation and answers it; false, without answering, for a name
/// that is none of the program's commands.
bool invoke_handler(webview::Invocation& invocation);

} // namespace tarnwick::host
