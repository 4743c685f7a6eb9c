#include "config/save.hpp"

#include "common/messages.hpp"
#include "common/text.hpp"
#include "config/normalize.hpp"
#include "config/write.hpp"
#include "platform/fs.hpp"

#include <filesystem>

namespace tarnwick::config {
namespace {

/// The sibling of `path` whose name is the file's stem with the extension `extension`.
std::filesystem::path with_extension(const std::filesystem::path& path, const std::string& extension) {
    std::filesystem::path sibling = path;
    sibling.replace_extension(extension);
    return sibling;
}

} // namespace

Result<std::string> save_config(const ConfigFilePath& shared_path, ConfigFile config) {
    const std::filesystem::path path = current_config_path(shared_path);
    const std::filesystem::path dir = path.parent_path();
    if (!dir.empty()) {
        if (auto created = platform::create_directories(dir); !created) {
            return make_error(messages::config_dir_not_created(created.error()));
        }
    }

    const std::string text = write_config_pretty(normalize_config(std::move(config)));

    // Keep the previous content when it differs; a failure here must not stop the save.
    const bool old_file_exists = platform::has_metadata(path);
    if (old_file_exists) {
        if (auto old = platform::read_file(path); old && *old != text) {
            (void)platform::copy_file(path, with_extension(path, "json.bak"));
        }
    }

    const std::filesystem::path temporary =
        with_extension(path, "json.tmp-" + std::to_string(platform::process_id()));
    auto file = platform::OutputFile::create(temporary);
    if (!file) {
        return make_error(messages::temporary_config_not_created(file.error()));
    }
    if (auto written = file->write_all(text); !written) {
        return make_error(messages::temporary_config_not_written(written.error()));
    }
    if (auto synced = file->sync(); !synced) {
        return make_error(messages::temporary_config_not_synced(synced.error()));
    }
    file->close();

    // One atomic rename replaces the old file: at every moment the path holds either the old or
    // the new configuration, even when the process dies or the power fails in between.
    if (auto renamed = platform::rename_file(temporary, path); !renamed) {
        return make_error(old_file_exists ? messages::old_config_not_replaced(renamed.error())
                                          : messages::config_not_replaced(renamed.error()));
    }
    if (auto synced = platform::sync_directory(dir); !synced) {
        return make_error(messages::config_not_replaced(synced.error()));
    }
    return path_text(path);
}

} // namespace tarnwick::config
