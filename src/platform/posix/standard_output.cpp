/*
 * Leaves standard output as it is: there is nothing to change here.
 */
#include "platform/standard_output.hpp"

namespace tarnwick::platform {

void write_standard_output_unchanged() {}

} // namespace tarnwick::platform
