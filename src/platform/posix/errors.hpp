#pragma once
// Within the POSIX implementation: the system's own description of a failure.

#include "common/result.hpp"

#include <cerrno>
#include <string>
#include <system_error>

namespace tarnwick::platform::posix {

/// The system's text for the error number `error` ("No such file or directory").
inline std::string system_message(int error) {
    return std::generic_category().message(error);
}

/// The error of the call that just failed, from errno.
inline Error last_error() {
    return make_error(system_message(errno));
}

} // namespace tarnwick::platform::posix
