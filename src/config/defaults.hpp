#pragma once
// The default configuration and the host's id maker.

#include "config/model.hpp"

#include <string>
#include <string_view>

namespace tarnwick::config {

/// The 118-byte default font list.
inline constexpr std::string_view default_font_family =
    R"("Cascadia Mono", "Cascadia Code", Consolas, "Sarasa Mono SC", "Noto Sans Mono CJK SC", "Microsoft YaHei UI", monospace)";

/// A new Settings with every default value.
Settings default_settings();

/// Schema version 1, the default settings, no active workspace, a 1180 x 780 window that is not
/// maximised, and no workspaces. Already normal.
ConfigFile default_config();

/// A new id: `prefix`, "-", the current time in microseconds since 1970 and the value taken from
/// the process-wide id counter, both in lower-case hexadecimal ("ws-662951ad5aa40-0"). The counter
/// is taken and increased in one atomic step before the clock is read, so ids made at the same
/// moment on different threads differ.
std::string new_id(std::string_view prefix);

} // namespace tarnwick::config
