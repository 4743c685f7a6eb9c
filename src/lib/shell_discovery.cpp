#include "lib/shell_discovery.hpp"
