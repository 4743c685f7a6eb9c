#include "platform/file_info.hpp"

#include "platform/windows/win32.hpp"

namespace tarnwick::platform {

bool is_directory(std::string_view path) {
    const auto attributes = win32::followed_attributes(win32::wide(path));
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_executable_file(std::string_view path) {
    // Windows has no execute bit to test: whether a file runs is decided by its extension, which
    // the search of PATH supplies.
    const auto attributes = win32::followed_attributes(win32::wide(path));
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace tarnwick::platform
