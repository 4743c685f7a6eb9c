#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/save.hpp"
#include "support/config_samples.hpp"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using namespace config_test;

// A process killed at any moment of a save leaves the configuration file whole: either the
// previous or the new configuration, never a missing, empty or partly written file.
TEST(SaveConfig, AProcessKilledWhileSavingLeavesTheOldOrTheNewConfiguration) {
    const TempDir dir;
    const ConfigFilePath shared(dir / "tarnwick.json");
    const ConfigFile small = normalize_config(sample_config());
    ConfigFile large = small;
    for (int i = 0; i < 40; ++i) {
        Workspace copy = large.workspaces[0];
        copy.id = "ws-" + std::to_string(i + 2);
        large.workspaces.push_back(std::move(copy));
    }
    ASSERT_TRUE(save_config(shared, small).ok());

    std::mt19937 random(42);
    int killed_mid_save = 0;
    for (int kill = 0; kill < 250; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                if (!save_config(shared, large).ok() || !save_config(shared, small).ok()) {
                    ::_exit(1);
                }
            }
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own";

        const fs::path temporary = dir / ("tarnwick.json.tmp-" + std::to_string(child));
        killed_mid_save += fs::exists(temporary) ? 1 : 0;
        fs::remove(temporary);

        const LoadResult loaded = load_config(shared);
        ASSERT_FALSE(loaded.recovered) << "after kill " << kill << ": " << loaded.recover_reason.value_or("");
        ASSERT_TRUE(loaded.config == small || loaded.config == large) << "after kill " << kill;
    }
    std::cout << "killed while a temporary file was open: " << killed_mid_save << " of 250\n";
}

} // namespace
