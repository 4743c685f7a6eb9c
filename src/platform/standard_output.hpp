#pragma once

namespace tarnwick::platform {

/// Has the C library write the process's standard output byte for byte. Windows' C run time
/// starts it in text mode, which writes every line feed as CR LF; elsewhere there is no such mode.
void write_standard_output_unchanged();

} // namespace tarnwick::platform
