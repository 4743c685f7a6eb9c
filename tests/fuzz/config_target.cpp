// Fuzz target: a configuration file's bytes through the loader, and the same text, parsed, through
// the reader that the page's save goes through. The load never fails and always answers with JSON;
// whatever the reader accepts is written, read back and written again to the same text.
#include "check.hpp"
#include "common/text.hpp"
#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/read.hpp"
#include "config/write.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using namespace tarnwick;
using fuzz::require;
namespace fs = std::filesystem;

// The path is computed once per process, and every input overwrites this one file, so the scratch
// folder holds one configuration at a time beside any backup not yet removed.
fs::path file_path() {
    static const fs::path path = fuzz::scratch_dir("config") / "tarnwick.json";
    return path;
}

bool is_json(const std::string& text) {
    return !nlohmann::json::parse(text, nullptr, false).is_discarded();
}

void check_load(std::string_view bytes) {
    const fs::path path = file_path();
    // The file is truncated before writing: otherwise a short input would keep the tail of a
    // longer earlier one, and the loader would read bytes the fuzzer never gave.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const config::ConfigFilePath shared(path);
    const config::LoadResult loaded = config::load_config(shared);
    // When the load names a backup, it is deleted at once, so backups do not pile up in the
    // scratch folder over a long run.
    if (loaded.backup_path) {
        std::error_code ignored;
        fs::remove(*loaded.backup_path, ignored);
    }
    const std::string reply = config::serialize_load_result(loaded);
    require(is_json(reply), "the load's reply is JSON", reply);
    // The check runs both ways: a recovered load must carry a reason, and a load that did not
    // recover must carry none.
    require(loaded.recovered == loaded.recover_reason.has_value(), "a recovered load says why");
    const std::string written = config::write_config_pretty(loaded.config);
    // Writing the loaded configuration and its normalised form must give the same text, so the
    // loader never returns something that normalising would still change.
    require(config::write_config_pretty(config::normalize_config(loaded.config)) == written,
            "a loaded configuration is already normalised", written);
}

void check_read(std::string_view bytes) {
    // Parsing with exceptions off turns text that is not JSON into a discarded value, and such
    // input ends the check here.
    const nlohmann::json tree = nlohmann::json::parse(config::decode_config_text(bytes), nullptr, false);
    if (tree.is_discarded()) {
        return;
    }
    auto read = config::read_config(tree);
    if (!read) {
        // A refusal must still give a message that is non-empty and valid UTF-8.
        require(is_valid_utf8(read.error()) && !read.error().empty(), "the reader's message is UTF-8 text",
                read.error());
        return;
    }
    // The round trip goes normalise, write, parse, read, normalise, write, and then compares the
    // two texts rather than the values.
    const std::string written = config::write_config_pretty(config::normalize_config(std::move(*read)));
    const nlohmann::json again_tree = nlohmann::json::parse(written, nullptr, false);
    require(!again_tree.is_discarded(), "the written form is JSON", written);
    auto again = config::read_config(again_tree);
    require(static_cast<bool>(again), "the written form reads back", again ? written : again.error());
    const std::string rewritten = config::write_config_pretty(config::normalize_config(std::move(*again)));
    require(rewritten == written, "reading back and writing again gives the same text",
            written + "\n" + rewritten);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both checks get the same bytes: check_load reads them through a file on disk, and check_read
    // parses them directly.
    check_load(bytes);
    check_read(bytes);
    return 0;
}
