#pragma once
// Test support: a temporary folder, removed with everything in it, and the files tests put there.
// Paths become text through UTF-8 (path_text), never through the narrow form of a path, which some
// systems read in a legacy code page.

#include "common/text.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tarnwick::testing {

/// A fresh directory under the system's temporary folder, removed with everything in it (also
/// when a test took its permissions away) and nothing outside it: links in it are not followed.
/// Its name is ASCII, so that tests may name paths in it with plain strings; a test of names
/// beyond ASCII makes a folder of such a name inside.
class TempDir {
  public:
    TempDir() {
        std::random_device random;
        std::error_code error;
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("tarnwick-test-" + std::to_string(random() % 1000000000U));
        } while (!std::filesystem::create_directory(path_, error) && !error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // A link is never followed: what it names lies outside the folder (a test's link to a
        // device, say), and must come out of the test as it went in.
        const auto writable = [&](const std::filesystem::path& path) {
            std::filesystem::permissions(
                path, std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
        };
        writable(path_);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (!it->is_symlink(ignored)) {
                writable(it->path());
            }
        }
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    /// The folder as text.
    std::string text() const { return path_text(path_); }
    /// The path of `name` inside the folder, as text (`name` may hold "/" on any system).
    std::string operator/(const std::string& name) const {
        return path_text((path_ / path_from_text(name)).make_preferred());
    }

  private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    write_bytes(path_from_text(path), bytes);
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string read_bytes(const std::string& path) {
    return read_bytes(path_from_text(path));
}

/// The names in `dir`, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(path_text(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// Writes `script` to `path` (making its folder) as a program its owner may run.
inline void write_program(const std::filesystem::path& path, const std::string& script = "#!/bin/sh\n") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << script;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

inline void write_program(const std::string& path, const std::string& script = "#!/bin/sh\n") {
    write_program(path_from_text(path), script);
}

} // namespace tarnwick::testing
