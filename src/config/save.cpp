#include "config/save.hpp"

#include "common/messages.hpp"
#include "common/text.hpp"
#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/write.hpp"
#include "platform/fs.hpp"
#include "platform/process_info.hpp"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick::config {
namespace {

/// The sibling of `path` whose name is the file's stem with the extension `extension`.
std::filesystem::path with_extension(const std::filesystem::path& path, const std::string& extension) {
    std::filesystem::path sibling = path;
    sibling.replace_extension(extension);
    return sibling;
}

/// How the names of the temporary files for `target` begin ("tarnwick.json.tmp-"); the id of the
/// saving process follows.
std::string temporary_prefix(const std::filesystem::path& target) {
    return path_text(target.filename()) + ".tmp-";
}

std::filesystem::path temporary_of(const std::filesystem::path& target) {
    return target.parent_path() / path_from_text(temporary_prefix(target) + std::to_string(platform::process_id()));
}

/// Removes the temporary files that saves of processes no longer running left beside `files` (a
/// save killed half-way). Those of running processes stay: another instance may be saving.
void remove_stale_temporaries(std::initializer_list<std::filesystem::path> files) {
    const std::uint32_t own_pid = platform::process_id();
    for (const auto& file : files) {
        const std::string prefix = temporary_prefix(file);
        const std::filesystem::path dir = file.parent_path();
        for (const std::string& name : platform::directory_names(dir)) {
            if (!name.starts_with(prefix)) {
                continue;
            }
            const std::string_view digits = std::string_view(name).substr(prefix.size());
            std::uint32_t pid = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
            if (error == std::errc{} && end == digits.data() + digits.size() && pid != own_pid &&
                !platform::process_alive(pid)) {
                (void)platform::remove_file(dir / path_from_text(name));
            }
        }
    }
}

/// The file that a save to `path` replaces: the one where its symbolic links end, so that a
/// configuration linked from elsewhere keeps its links. `path` itself when it is no link, and
/// when its links end in what is not a regular file (a device, a folder) or never end: the link
/// is then replaced, as a file would be.
std::filesystem::path file_to_replace(const std::filesystem::path& path) {
    // As many links as Linux follows in one path before it gives up.
    constexpr int max_links = 40;
    std::filesystem::path at = path;
    for (int followed = 0;; ++followed) {
        auto target = platform::link_target(at);
        if (!target) {
            return platform::file_kind(at) == platform::FileKind::other ? path : at;
        }
        if (followed == max_links) {
            return path;
        }
        at = std::move(*target);
    }
}

/// Which step of replacing a file failed, and the system's reason.
struct ReplaceFailure {
    enum class Step { create, write, sync, rename } step;
    std::string reason;
};

/// Replaces `target` with `text` through a temporary file of its own, made with the permissions of
/// `like`, flushed to the device with `sync`, and one atomic rename, so that a kill or a full disk
/// leaves the old or the new content there and never a part of it. A failed step removes the
/// temporary file again.
std::optional<ReplaceFailure> replace_file(const std::filesystem::path& target, std::string_view text,
                                           const std::filesystem::path& like,
                                           const platform::FileSync& sync) {
    using Step = ReplaceFailure::Step;
    const std::filesystem::path temporary = temporary_of(target);
    auto file = platform::OutputFile::create_like(temporary, like);
    if (!file) {
        return ReplaceFailure{Step::create, std::move(file).error()};
    }
    std::optional<ReplaceFailure> failure;
    if (auto written = file->write_all(text); !written) {
        failure = ReplaceFailure{Step::write, std::move(written).error()};
    } else if (auto synced = sync(*file); !synced) {
        failure = ReplaceFailure{Step::sync, std::move(synced).error()};
    }
    file->close();
    if (!failure) {
        if (auto renamed = platform::rename_file(temporary, target); !renamed) {
            failure = ReplaceFailure{Step::rename, std::move(renamed).error()};
        }
    }
    if (failure) {
        (void)platform::remove_file(temporary);
    }
    return failure;
}

} // namespace

Result<std::string> save_config(const ConfigFilePath& shared_path, ConfigFile config,
                                const platform::FileSync& sync) {
    const std::filesystem::path path = current_config_path(shared_path);
    const std::filesystem::path dir = path.parent_path();
    if (!dir.empty()) {
        if (auto created = platform::create_directories(dir); !created) {
            return make_error(messages::config_dir_not_created(created.error()));
        }
    }
    // Through a link, the file it leads to takes the new text; the backup stays beside the link,
    // in the configuration's folder, where the corrupt copies of a load go too.
    const std::filesystem::path file = file_to_replace(path);
    const std::filesystem::path backup = file_to_replace(with_extension(path, "json.bak"));
    remove_stale_temporaries({file, backup});

    const std::string text = write_config_pretty(normalize_config(std::move(config)));

    // Keep the previous content when it differs, no more readable than the file itself; a failure
    // here must not stop the save.
    const bool old_file_exists = platform::has_metadata(file);
    if (old_file_exists) {
        if (auto old = platform::read_file(file, max_config_file_size); old && *old != text) {
            (void)replace_file(backup, *old, file, sync);
        }
    }

    // One atomic rename replaces the old file: at every moment the path holds either the old or
    // the new configuration, even when the process dies or the power fails in between.
    if (auto failure = replace_file(file, text, file, sync)) {
        switch (failure->step) {
        case ReplaceFailure::Step::create:
            return make_error(messages::temporary_config_not_created(failure->reason));
        case ReplaceFailure::Step::write:
            return make_error(messages::temporary_config_not_written(failure->reason));
        case ReplaceFailure::Step::sync:
            return make_error(messages::temporary_config_not_synced(failure->reason));
        case ReplaceFailure::Step::rename:
            return make_error(old_file_exists ? messages::old_config_not_replaced(failure->reason)
                                              : messages::config_not_replaced(failure->reason));
        }
    }
    if (auto synced = platform::sync_directory(file.parent_path()); !synced) {
        return make_error(messages::config_not_replaced(synced.error()));
    }
    return path_text(path);
}

} // namespace tarnwick::config
