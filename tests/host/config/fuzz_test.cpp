/*
 * Feeds the configuration loader thousands of damaged files and checks that each result is usable.
 * For each file, the path is reported, a result without a backup is already normalised, a
 * recovered result with a backup is the default configuration, and the serialised result is JSON.
 * The inputs are every prefix of a compact sample, edited copies of the seeds and random bytes,
 * all drawn from fixed seeds so that any failure repeats.
 */
#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/write.hpp"
#include "support/random_config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

namespace {

using namespace config_test;

// Truncated, mutated and random files: the load returns a usable result for every one of them.
TEST(LoadConfig, AnyFileGivesAUsableResult) {
    const TempDir dir;
    const ConfigFilePath shared(dir / "tarnwick.json");
    RandomConfig random_config(99);
    std::mt19937 random(99);
    // below(n) draws uniformly from 0 to n-1, so n must be at least 1; the callers keep this,
    // since seeds is never empty and text is checked to be non-empty before it is edited.
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };

    std::vector<std::string> seeds = {write_config_pretty(sample_config()),
                                      write_config_compact(sample_config())};
    for (int i = 0; i < 4; ++i) {
        seeds.push_back(write_config_pretty(random_config.config()));
    }

    std::vector<std::string> inputs;
    // Prefixes from empty to one byte short cut the compact JSON at every position.
    for (std::size_t length = 0; length < seeds[1].size(); ++length) {
        inputs.push_back(seeds[1].substr(0, length));
    }
    // The draws use sizeof minus one to leave out the terminator; the set mixes JSON syntax with
    // byte-order marks and stray UTF-8 bytes.
    static constexpr char significant[] = "{}[],:\"\\0-1e.ntf \n\xEF\xBB\xBF\xFF\xFE\x80\xC3";
    for (int i = 0; i < 3000; ++i) {
        std::string text = seeds[below(seeds.size())];
        for (std::size_t edits = 1 + below(4); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = below(text.size());
            switch (below(4)) {
            case 0:
                text[at] = significant[below(sizeof significant - 1)];
                break;
            case 1:
                text.insert(at, 1, significant[below(sizeof significant - 1)]);
                break;
            case 2:
                text.erase(at, 1 + below(16));
                break;
            default:
                text.insert(at, text.substr(below(text.size()), 1 + below(64)));
                break;
            }
        }
        inputs.push_back(std::move(text));
    }
    for (int i = 0; i < 500; ++i) {
        std::string bytes(below(200), '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        inputs.push_back(std::move(bytes));
    }

    for (const std::string& input : inputs) {
        write_bytes(dir / "tarnwick.json", input);
        const LoadResult result = load_config(shared);
        ASSERT_EQ(result.path, dir / "tarnwick.json");
        if (!result.recovered || result.backup_path == std::nullopt) {
            ASSERT_EQ(normalize_config(result.config), result.config) << input;
        } else {
            ASSERT_EQ(result.config, default_config()) << input;
        }
        ASSERT_TRUE(nlohmann::json::accept(serialize_load_result(result)))
            << result.recover_reason.value_or("");
    }
    std::cout << inputs.size() << " files loaded\n";
}

} // namespace
