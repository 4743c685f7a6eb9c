#pragma once
// Shortest decimal texts of floating-point numbers: the form the configuration file uses for its
// 32-bit floats, and the form the reader's messages use for the 64-bit numbers of a JSON tree.

#include <string>

namespace tarnwick {

/// Appends the shortest text that reads back as the same 32-bit value: "14.0", "1.25", "0.000001",
/// "1e-7", "1e+13", "-0.0". A value that is not finite is written as "null".
void append_f32(std::string& out, float value);

/// The shortest text that reads back as the same 64-bit value, in the shapes of append_f32
/// ("100000.0", "0.5", "1e+40"). A value that is not finite is written "inf", "-inf" or "NaN".
std::string f64_text(double value);

} // namespace tarnwick
