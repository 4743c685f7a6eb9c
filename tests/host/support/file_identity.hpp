#pragma once
// Test support: what tells one file from another on its device, to see that a file was replaced
// rather than written over.

#include <cstdint>
#include <filesystem>

#ifdef _WIN32
#include "platform/windows/win32.hpp"
#else
#include <sys/stat.h>
#endif

namespace tarnwick::testing {

/// The file's number on its device (the inode; on Windows the file index); 0 when it cannot be read.
inline std::uint64_t file_identity(const std::filesystem::path& path) {
#ifdef _WIN32
    const platform::win32::UniqueHandle file(
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file.get(), &info)) {
        return 0;
    }
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return info.st_ino;
#endif
}

} // namespace tarnwick::testing
