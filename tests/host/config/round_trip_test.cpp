/*
 * Saves 150 random configurations to one shared path and checks that saving reaches a fixed point:
 * the loaded configuration writes back to the exact saved bytes, and saving it again leaves those
 * bytes unchanged. Both pretty and compact text then read back as the loaded configuration.
 */
#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/read.hpp"
#include "config/save.hpp"
#include "config/write.hpp"
#include "support/random_config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace config_test;

// nlohmann::json::parse throws on malformed text, so bad JSON ends the test with an exception
// rather than an error Result.
Result<ConfigFile> read_text(const std::string& text) {
    return read_config(nlohmann::json::parse(text));
}

TEST(RoundTrip, WhatASaveWritesLoadsBackEqualAndSavesToTheSameBytes) {
    const TempDir dir;
    const ConfigFilePath shared(dir / "tarnwick.json");
    RandomConfig random(20261214);
    for (int i = 0; i < 150; ++i) {
        // Adds the iteration index to any failure message below.
        SCOPED_TRACE(i);
        const ConfigFile given = random.config();
        ASSERT_TRUE(save_config(shared, given).ok());
        const std::string written = read_bytes(dir / "tarnwick.json");

        const LoadResult loaded = load_config(shared);
        // A recovered load means the saved text did not read back; its reason is shown on failure.
        ASSERT_FALSE(loaded.recovered) << loaded.recover_reason.value_or("");
        ASSERT_EQ(write_config_pretty(loaded.config), written);
        ASSERT_TRUE(save_config(shared, loaded.config).ok());
        ASSERT_EQ(read_bytes(dir / "tarnwick.json"), written);

        // The loaded configuration is the normalised one, and both written forms read back as it.
        ASSERT_EQ(normalize_config(loaded.config), loaded.config);
        ASSERT_EQ(read_text(write_config_compact(loaded.config)).value(), loaded.config);
        ASSERT_EQ(read_text(written).value(), loaded.config);
        const ConfigFile normal = normalize_config(given);
        // Only the workspace counts are compared with the normalised input below.
        ASSERT_EQ(normal.settings, loaded.config.settings);
        ASSERT_EQ(normal.window, loaded.config.window);
        ASSERT_EQ(normal.workspaces.size(), loaded.config.workspaces.size());
    }
}

} // namespace
