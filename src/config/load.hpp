#pragma once
// Loading the configuration file, whatever state it is in. The load never fails and never writes
// the configuration file: a file that cannot be used is copied aside under a time-stamped name,
// the defaults take its place, and the result says so.

#include "config/config_path.hpp"
#include "config/model.hpp"

#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::config {

/// The most the host reads of a file in the configuration folder. A configuration is kilobytes;
/// a larger file there is refused (a load reports it as unreadable) instead of filling the memory.
inline constexpr std::size_t max_config_file_size = std::size_t{16} << 20;

/// The reply of a load (and of a reset).
struct LoadResult {
    ConfigFile config;
    /// The file was not used as it stood: the defaults took its place, or keys were filled in.
    bool recovered = false;
    /// The corrupt copy's full path; absent when no copy was made or the copy failed.
    std::optional<std::string> backup_path;
    /// Why the file was not used as it stood; absent when `recovered` is false.
    std::optional<std::string> recover_reason;
    /// The configuration file's path as text.
    std::string path;
};

/// Loads the file at the shared path: the defaults when there is no file; the file's content,
/// defaults filled in for missing keys and normalised, when it reads; otherwise the defaults with
/// a recovery reason and a corrupt copy. A FIFO, a device or an oversized file in its place is
/// unreadable, and never waited for.
LoadResult load_config(const ConfigFilePath& shared_path);

/// The file's bytes as UTF-8 text: a UTF-8 byte-order mark is dropped, UTF-16 with a little- or
/// big-endian mark is converted (an odd last byte ignored, an unpaired surrogate becoming U+FFFD),
/// and every maximal invalid UTF-8 subsequence becomes one U+FFFD. Never fails.
std::string decode_config_text(std::string_view bytes);

/// Fills keys that `target` lacks from `defaults`, descending where both hold objects; lists are
/// never merged and no existing value is replaced. True when anything was added.
bool merge_defaults(nlohmann::json& target, const nlohmann::json& defaults);

/// Copies the file to "{stem}.corrupt-{UTC stamp, e.g. 20261214T100000}.json" beside it, replacing
/// a copy of the same name. The copy's path as text, or nothing when the copy failed.
std::optional<std::string> backup_corrupt_config(const std::filesystem::path& path);

/// The load result as compact JSON: `config`, `recovered`, `backupPath`, `recoverReason`, `path`.
std::string serialize_load_result(const LoadResult& result);

} // namespace tarnwick::config
