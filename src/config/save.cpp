#include "config/save.hpp"

#include "config/normalize.hpp"
#include "common/text.hpp"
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

Error failed(std::string_view prefix, std::string message) {
    return make_error(std::string(prefix) + message);
}

} // namespace

Result<std::string> save_config(const ConfigFilePath& shared_path, ConfigFile config) {
    const std::filesystem::path path = current_config_path(shared_path);
    const std::filesystem::path dir = path.parent_path();
    if (!dir.empty()) {
        if (auto created = platform::create_directories(dir); !created) {
            return failed("创建配置目录失败: ", std::move(created).error());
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
        return failed("创建临时配置文件失败: ", std::move(file).error());
    }
    if (auto written = file->write_all(text); !written) {
        return failed("写入临时配置文件失败: ", std::move(written).error());
    }
    if (auto synced = file->sync(); !synced) {
        return failed("同步临时配置文件失败: ", std::move(synced).error());
    }
    file->close();

    // One atomic rename replaces the old file: at every moment the path holds either the old or
    // the new configuration, even when the process dies or the power fails in between.
    if (auto renamed = platform::rename_file(temporary, path); !renamed) {
        return failed(old_file_exists ? "替换旧配置文件失败: " : "替换配置文件失败: ",
                      std::move(renamed).error());
    }
    if (auto synced = platform::sync_directory(dir); !synced) {
        return failed("替换配置文件失败: ", std::move(synced).error());
    }
    return path_text(path);
}

} // namespace tarnwick::config
