/*
 * Checks path_leaf_name on Windows and POSIX forms: trailing separators and a final "." are
 * skipped, while a path that ends in "..", a bare root, a drive, a share root or an empty string
 * comes back whole.
 */
#include "common/path_name.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;

TEST(PathLeafName, TakesTheLastOrdinaryComponent) {
    const struct {
        const char* path;
        const char* leaf;
    } cases[] = {
        {R"(D:\work\proj)", "proj"},
        {R"(D:\work\proj\)", "proj"},
        {R"(D:\work\.)", "work"},
        {R"(D:\work\..)", R"(D:\work\..)"},
        {R"(C:\)", R"(C:\)"},
        {"C:", "C:"},
        {"C:proj", "proj"},
        {R"(\\server\share)", R"(\\server\share)"},
        {R"(\\server\share\)", R"(\\server\share\)"},
        {R"(\\server\share\dir)", "dir"},
        {R"(\\?\C:\dir\file.txt)", "file.txt"},
        {R"(\\?\UNC\server\share)", R"(\\?\UNC\server\share)"},
        {"/home/user/proj", "proj"},
        {"/home/user/proj//", "proj"},
        {"/", "/"},
        {"", ""},
        {".", "."},
        {"./proj", "proj"},
        {"a/./b/.", "b"},
        {"工作/项目", "项目"},
    };
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT lets every failing case report in one run.
        EXPECT_EQ(path_leaf_name(c.path), c.leaf) << c.path;
    }
}

} // namespace
