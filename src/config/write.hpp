#pragma once
// The two written forms of a configuration: the indented text of the file and the compact text
// inside command replies. Every member is written, in field order; an absent optional text is
// written as null; a layout node's `type` comes first. Writing cannot fail.

#include "config/model.hpp"

#include <string>

namespace tarnwick::config {

/// The file's text: two blanks of indentation per level, no line break after the final brace.
std::string write_config_pretty(const ConfigFile& config);

/// The same members in the same order with no white space at all.
std::string write_config_compact(const ConfigFile& config);

/// Appends the compact form of `config` to `out` (for replies that embed it).
void append_config_compact(std::string& out, const ConfigFile& config);

} // namespace tarnwick::config
