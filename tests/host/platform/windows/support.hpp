#pragma once
// Helpers of the Windows platform tests: the shared test helpers under the names these tests use,
// and a folder whose name holds characters beyond ASCII.

#include "common/text.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

#include <filesystem>
#include <string>
#include <windows.h>

namespace windows_test {

using tarnwick::testing::eventually;
using tarnwick::testing::running_under_wine;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;
using tarnwick::testing::test_tool;

/// A folder named with characters beyond ASCII (which a narrow-string path would lose) inside a
/// temporary folder, removed with it.
class WideTempDir {
  public:
    WideTempDir() : path_(dir_.path() / tarnwick::path_from_text("测试-新建")) {
        std::filesystem::create_directory(path_);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const {
        return path_ / tarnwick::path_from_text(name);
    }
    /// The folder as the program's UTF-8 text.
    std::string text() const { return tarnwick::path_text(path_); }

  private:
    TempDir dir_;
    std::filesystem::path path_;
};

} // namespace windows_test
