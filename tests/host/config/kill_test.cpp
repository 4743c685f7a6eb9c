#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/save.hpp"
#include "config/write.hpp"
#include "support/config_samples.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/wine.hpp"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using namespace config_test;
using tarnwick::testing::eventually;
using tarnwick::testing::running_under_wine;
using tarnwick::testing::test_tool;
using tarnwick::testing::TestProcess;

// A process killed at any moment of a save leaves the configuration file whole: either the
// previous or the new configuration, never a missing, empty or partly written file. The backup is
// absent or whole too, and the temporary files a killed save leaves are removed by the next save.
TEST(SaveConfig, AProcessKilledWhileSavingLeavesTheOldOrTheNewConfiguration) {
    const TempDir dir;
    const TempDir markers; // where each saving child says that it has saved once
    const ConfigFilePath shared(dir / "tarnwick.json");
    const ConfigFile small = normalize_config(sample_config());
    const ConfigFile large = normalize_config(large_config());
    const std::string small_text = write_config_pretty(small);
    const std::string large_text = write_config_pretty(large);
    ASSERT_TRUE(save_config(shared, small).ok());

    // The kills fall anywhere in the child's round of two saves, however long a round takes here
    // (a few milliseconds on Linux, several times that under Wine), measured by saving the same
    // two configurations.
    constexpr int measured_rounds = 5;
    const auto measuring = std::chrono::steady_clock::now();
    for (int round = 0; round < measured_rounds; ++round) {
        ASSERT_TRUE(save_config(shared, large).ok() && save_config(shared, small).ok());
    }
    const auto round_time = std::chrono::duration_cast<std::chrono::microseconds>(
        (std::chrono::steady_clock::now() - measuring) / measured_rounds);
    // Wine takes up to a second to start a process on a loaded machine: fewer kills there keep
    // the test within a minute or two.
    const int kills = running_under_wine() ? 80 : 250;

    std::mt19937 random(42);
    int killed_mid_save = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const fs::path marker = markers.path() / std::to_string(kill);
        TestProcess child(test_tool("tarnwick-test-saving-child"), {dir / "tarnwick.json", path_text(marker)});
        ASSERT_TRUE(child.started()) << "kill " << kill << ": " << child.start_error();
        // Once the child has saved in full, its saves have removed what the previous child left.
        const bool saved_once = eventually([&] { return fs::exists(marker); }, std::chrono::seconds(60));
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, round_time.count())(random)));
        child.kill();
        ASSERT_TRUE(saved_once && child.wait() == TestProcess::killed) << "the saving child stopped on its own";

        const LoadResult loaded = load_config(shared);
        ASSERT_FALSE(loaded.recovered) << "after kill " << kill << ": " << loaded.recover_reason.value_or("");
        ASSERT_TRUE(loaded.config == small || loaded.config == large) << "after kill " << kill;
        if (fs::exists(dir / "tarnwick.json.bak")) {
            const std::string backup = read_bytes(dir / "tarnwick.json.bak");
            ASSERT_TRUE(backup == small_text || backup == large_text)
                << "after kill " << kill << ": a torn backup of " << backup.size() << " bytes";
        }
        const std::string own_suffix = ".tmp-" + std::to_string(child.pid());
        for (const std::string& name : file_names(dir.path())) {
            if (name != "tarnwick.json" && name != "tarnwick.json.bak") {
                ASSERT_TRUE(name.ends_with(own_suffix)) << "after kill " << kill << ": " << name << " stayed";
            }
        }
        const bool temporary_left = fs::exists(dir / ("tarnwick.json" + own_suffix)) ||
                                    fs::exists(dir / ("tarnwick.json.bak" + own_suffix));
        killed_mid_save += temporary_left ? 1 : 0;
    }
    std::cout << "killed while a temporary file was open: " << killed_mid_save << " of " << kills
              << " (a round of two saves: " << round_time.count() << " us)\n";
    EXPECT_GT(killed_mid_save, 0) << "no kill fell within a save, so none tested one";
    ASSERT_TRUE(save_config(shared, small).ok());
    EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"tarnwick.json", "tarnwick.json.bak"}));
}

} // namespace
