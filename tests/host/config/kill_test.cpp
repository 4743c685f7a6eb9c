#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/save.hpp"
#include "config/write.hpp"
#include "support/config_samples.hpp"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using namespace config_test;

// A process killed at any moment of a save leaves the configuration file whole: either the
// previous or the new configuration, never a missing, empty or partly written file. The backup is
// absent or whole too, and the temporary files a killed save leaves are removed by the next save.
TEST(SaveConfig, AProcessKilledWhileSavingLeavesTheOldOrTheNewConfiguration) {
    const TempDir dir;
    const ConfigFilePath shared(dir / "tarnwick.json");
    const ConfigFile small = normalize_config(sample_config());
    const ConfigFile large = normalize_config(large_config());
    const std::string small_text = write_config_pretty(small);
    const std::string large_text = write_config_pretty(large);
    ASSERT_TRUE(save_config(shared, small).ok());

    std::mt19937 random(42);
    int killed_mid_save = 0;
    for (int kill = 0; kill < 250; ++kill) {
        int first_save_done[2];
        ASSERT_EQ(::pipe(first_save_done), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(first_save_done[0]);
            for (bool first = true;; first = false) {
                if (!save_config(shared, large).ok() || !save_config(shared, small).ok()) {
                    ::_exit(1);
                }
                if (first) {
                    (void)!::write(first_save_done[1], "s", 1);
                }
            }
        }
        // Once the child has saved in full, its saves have removed what the previous child left.
        ::close(first_save_done[1]);
        char done = 0;
        const bool saved_once = ::read(first_save_done[0], &done, 1) == 1;
        ::close(first_save_done[0]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(saved_once && WIFSIGNALED(status)) << "the saving child stopped on its own";

        const LoadResult loaded = load_config(shared);
        ASSERT_FALSE(loaded.recovered) << "after kill " << kill << ": " << loaded.recover_reason.value_or("");
        ASSERT_TRUE(loaded.config == small || loaded.config == large) << "after kill " << kill;
        if (fs::exists(dir / "tarnwick.json.bak")) {
            const std::string backup = read_bytes(dir / "tarnwick.json.bak");
            ASSERT_TRUE(backup == small_text || backup == large_text)
                << "after kill " << kill << ": a torn backup of " << backup.size() << " bytes";
        }
        const std::string own_suffix = ".tmp-" + std::to_string(child);
        for (const std::string& name : file_names(dir.path())) {
            if (name != "tarnwick.json" && name != "tarnwick.json.bak") {
                ASSERT_TRUE(name.ends_with(own_suffix)) << "after kill " << kill << ": " << name << " stayed";
            }
        }
        killed_mid_save += fs::exists(dir / ("tarnwick.json" + own_suffix)) ? 1 : 0;
    }
    std::cout << "killed while a temporary file was open: " << killed_mid_save << " of 250\n";
    ASSERT_TRUE(save_config(shared, small).ok());
    EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"tarnwick.json", "tarnwick.json.bak"}));
}

} // namespace
