#pragma once
// Saving a whole configuration: never into the live file. The new text goes to a temporary file
// beside it, is flushed to the device, and then replaces the old file in one atomic rename; the
// previous content is kept in "tarnwick.json.bak", written the same way, whenever it differs from
// the new text. Through a symbolic link, the file where the link ends is replaced, with the
// temporary file beside it, and the link stays; the backup is beside the link. Both new files get
// the old file's permissions. A failed save removes its temporary file; those of killed saves are
// removed by the next save.

#include "common/result.hpp"
#include "config/config_path.hpp"
#include "config/model.hpp"
#include "platform/fs.hpp"

#include <string>

namespace tarnwick::config {

/// Writes a normalised copy of `config` to the file at the shared path. The configuration file's
/// path as text on success; otherwise the step that failed with the system's description:
/// "创建配置目录失败: {}", "创建临时配置文件失败: {}", "写入临时配置文件失败: {}",
/// "同步临时配置文件失败: {}", "替换旧配置文件失败: {}" (an existing file could not be replaced; it
/// is unchanged), "替换配置文件失败: {}". Each temporary file is flushed with `sync`.
Result<std::string> save_config(const ConfigFilePath& shared_path, ConfigFile config,
                                const platform::FileSync& sync = platform::sync_file);

} // namespace tarnwick::config
