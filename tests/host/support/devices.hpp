#pragma once
// Test support (POSIX systems): a device of the test's own, for tests of what must not be read or
// replaced like a file. The machine's /dev/zero is never handed to code under test that could
// replace it or change its mode, as a fault in that code would: nothing of a test may reach
// beyond its folder.

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace tarnwick::testing {

/// Makes at `path` a device that reads zeros without end. As root, a character device of
/// /dev/zero's numbers, made there; for any other user, who can neither make a device nor replace
/// or change /dev/zero, a link to /dev/zero. False when neither can be had: root in a folder whose
/// file system refuses devices.
inline bool make_zero_device(const std::filesystem::path& path) {
    if (::geteuid() != 0) {
        std::error_code error;
        std::filesystem::create_symlink("/dev/zero", path, error);
        return !error;
    }
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(path.c_str());
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace tarnwick::testing
