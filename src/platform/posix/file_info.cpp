/*
 * Tests what a path names through stat, which follows symbolic links; a failed stat answers false.
 */
#include "platform/file_info.hpp"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {

bool is_directory(std::string_view path) {
    const std::string p(path);
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_executable_file(std::string_view path) {
    const std::string p(path);
    struct stat info {};
    // Only regular files count, and access tests execute permission.
    return ::stat(p.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

} // namespace tarnwick::platform
