/*
 * Switches standard output to binary mode, so newlines pass through without CRLF translation.
 */
#include "platform/standard_output.hpp"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace tarnwick::platform {

void write_standard_output_unchanged() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

} // namespace tarnwick::platform
