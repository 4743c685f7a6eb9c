/*
 * Claims no invocation: every call returns false and touches nothing.
 */
#include "lib/dispatcher.hpp"

namespace tarnwick::host {

bool invoke_handler(shell::Invocation& invocation) {
    (void)invocation;
    return false;
}

} // namespace tarnwick::host
