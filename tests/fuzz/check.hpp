#pragma once
// What the fuzz targets share: a property check that stops the run with a message, which the
// fuzzer then reports as a finding, keeping the input; and a folder for the files a target writes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace tarnwick::fuzz {

inline void require(bool holds, std::string_view what, const std::string& detail = {}) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n%s\n", std::string(what).c_str(), detail.c_str());
        std::abort();
    }
}

/// A folder of this process's own, in memory where the system offers it ("tarnwick-fuzz-<name>-<pid>"),
/// removed with its content when the process exits, so that replays run by every test run leave
/// nothing behind.
inline const std::filesystem::path& scratch_dir(std::string_view name) {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{[name] {
        namespace fs = std::filesystem;
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path dir = base / ("tarnwick-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }()};
    return folder.path;
}

} // namespace tarnwick::fuzz
