#pragma once
// Helpers shared by the configuration store's tests: small sample configurations, and the folder,
// file and (on POSIX systems) child-process helpers of the other support headers under the names
// these tests use.

#include "common/result.hpp"
#include "config/defaults.hpp"
#include "config/model.hpp"
#include "support/temp_dir.hpp"
#ifndef _WIN32
#include "support/in_child.hpp"
#endif

#include <filesystem>
#include <optional>
#include <string>

namespace config_test {

namespace fs = std::filesystem;
using namespace tarnwick::config;
using namespace tarnwick;
using tarnwick::Result;
using tarnwick::testing::file_names;
using tarnwick::testing::read_bytes;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_bytes;
#ifndef _WIN32
using tarnwick::testing::drop_root;
using tarnwick::testing::in_bounded_child;
using tarnwick::testing::in_child;
#endif

inline LayoutNode pane(std::string id, std::optional<std::string> cwd = std::nullopt) {
    return LayoutNode{PaneNode{std::move(id), std::move(cwd)}};
}

inline LayoutNode split(SplitDirection direction, float ratio, LayoutNode first, LayoutNode second) {
    return LayoutNode{SplitNode{direction, ratio, {std::move(first), std::move(second)}}};
}

/// The defaults with one workspace of two tabs: a single pane, and a vertical split.
inline ConfigFile sample_config() {
    ConfigFile config = default_config();
    Workspace workspace{"ws-1", "proj", R"(D:\work)", {}, "tab-1"};
    workspace.tabs.push_back(
        Tab{"tab-1", std::nullopt, R"(D:\work)", pane("pane-1", R"(D:\work)"), "pane-1"});
    workspace.tabs.push_back(
        Tab{"tab-2", "build\n日志", std::nullopt,
            split(SplitDirection::vertical, 0.25F, pane("pane-2"), pane("pane-3", "/tmp")), "pane-3"});
    config.workspaces.push_back(std::move(workspace));
    config.active_workspace_id = "ws-1";
    return config;
}

/// The sample with 40 more copies of its workspace: a file of several pages.
inline ConfigFile large_config() {
    ConfigFile config = sample_config();
    for (int i = 0; i < 40; ++i) {
        Workspace copy = config.workspaces[0];
        copy.id = "ws-" + std::to_string(i + 2);
        config.workspaces.push_back(std::move(copy));
    }
    return config;
}

} // namespace config_test
