/*
 * Checks how find_executable searches a PATH-style list of folders under PATHEXT. Each case builds
 * files under a fresh folder whose name is beyond ASCII, replaces "$" in its path list with that
 * folder, and compares the result as text.
 */
#include "platform/path_search.hpp"
#include "support.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace windows_test;
using tarnwick::platform::find_executable;

// Creates the missing parent folders first, then writes one byte so the file exists with some
// content.
void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// One table row: the PATHEXT to set, the files to create, the name searched for, the search list,
// and the expected hit or std::nullopt for no match.
struct SearchCase {
    const char* what;
    std::optional<std::string> pathext;
    std::vector<std::string> files; // relative to the temporary folder; a trailing "\" makes a folder
    std::string program;
    std::string path_list;            // "$" stands for the temporary folder
    std::optional<std::string> found; // relative to the temporary folder
};

TEST(WindowsPathSearch, FollowsPathAndPathextByTheRulesOfTheSystem) {
    const SearchCase cases[] = {
        {"without PATHEXT every default extension is tried in one folder before the next",
         std::nullopt,
         {"a\\pwsh.com", "b\\pwsh.exe"},
         "pwsh",
         "$\\a;$\\b",
         "a\\pwsh.com"},
        {"the extensions in PATHEXT order, empty pieces dropped, lower-cased",
         ".COM;;.EXE",
         {"a\\PWSH.EXE", "a\\pwsh.bat"},
         "pwsh",
         "$\\a",
         "a\\pwsh.exe"},
        {"a name with an extension is tried as it stands",
         ".EXE",
         {"a\\tool.cmd", "a\\tool.cmd.exe"},
         "tool.cmd",
         "$\\a",
         "a\\tool.cmd"},
        {"a name whose only dot comes first has no extension",
         ".EXE",
         {"a\\.hidden.exe"},
         ".hidden",
         "$\\a",
         "a\\.hidden.exe"},
        {"a folder with the program's name is no match",
         ".EXE",
         {"a\\pwsh.exe\\", "b\\pwsh.exe"},
         "pwsh",
         "$\\a;$\\b",
         "b\\pwsh.exe"},
        {"quotes hold a \";\" inside one entry and are removed",
         ".EXE",
         {"c;d\\tool.exe"},
         "tool",
         "\"$\\c;d\"",
         "c;d\\tool.exe"},
        {"empty entries are skipped and a trailing separator is not doubled",
         ".EXE",
         {"a\\tool.exe"},
         "tool",
         ";;$\\a\\;",
         "a\\tool.exe"},
        {"nothing on the path", ".EXE", {"a\\other.exe"}, "tool", "$\\a", std::nullopt},
    };
    for (const SearchCase& c : cases) {
        // A new folder for each case, so files left by one case cannot satisfy the next.
        const WideTempDir dir;
        const ScopedEnv pathext("PATHEXT", c.pathext);
        for (const std::string& file : c.files) {
            // In the folder case, "a\pwsh.exe\" becomes a directory that the search has to pass
            // over, so it goes on to "b".
            if (file.ends_with('\\')) {
                std::filesystem::create_directories(dir / file);
            } else {
                touch(dir / file);
            }
        }
        std::string path_list = c.path_list;
        // Each search starts again from the front and replaces one "$" at a time, so "$\a;$\b"
        // becomes "<dir>\a;<dir>\b".
        for (std::size_t at; (at = path_list.find('$')) != std::string::npos;) {
            path_list.replace(at, 1, dir.text());
        }
        const auto found = find_executable(c.program, path_list);
        if (c.found) {
            // The comparison is of text, so case matters: with PWSH.EXE on disk the expected hit
            // is "a\pwsh.exe", built from the searched name and the lower-cased extension.
            EXPECT_EQ(found, dir.text() + "\\" + *c.found) << c.what;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.what;
        }
    }
}

} // namespace
