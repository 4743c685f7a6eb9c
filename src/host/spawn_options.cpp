/*
 * Describes SpawnOptions once as a table of named fields, each with a required flag and a reader
 * for one member, and passes that shape to read_record; read_env is the only custom reader.
 */
#include "host/spawn_options.hpp"

#include "common/json_read.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::host {
namespace {

using pty::SpawnOptions;

Result<void> read_env(SpawnOptions& options, const nlohmann::json& value) {
    auto pairs = read_string_map(value);
    if (!pairs) {
        return make_error(std::move(pairs).error());
    }
    // The environment is cleared only after the whole map has been read, so a bad value leaves the
    // defaults; a name read twice keeps its later text.
    options.env.clear();
    for (auto& [name, text] : *pairs) {
        options.env.insert_or_assign(std::move(name), std::move(text));
    }
    return {};
}

// The entries follow the array form's order, and only id is required.
constexpr RecordField<SpawnOptions> fields[] = {
    {"id", true, read_member<&SpawnOptions::id, read_string>},
    {"shell", false, read_member<&SpawnOptions::shell, read_optional_string>},
    {"args", false, read_member<&SpawnOptions::args, read_string_list>},
    {"cwd", false, read_member<&SpawnOptions::cwd, read_optional_string>},
    {"theme", false, read_member<&SpawnOptions::theme, read_optional_string>},
    {"cols", false, read_member<&SpawnOptions::cols, read_u16>},
    {"rows", false, read_member<&SpawnOptions::rows, read_u16>},
    {"env", false, read_env},
};
constexpr RecordShape<SpawnOptions> shape{"SpawnOptions", fields};

} // namespace

Result<pty::SpawnOptions> read_spawn_options(const nlohmann::json& value) {
    SpawnOptions options; // holds the defaults of the members that may be missing
    // A failed read passes its error up unchanged, and the partly filled options are dropped.
    if (auto read = read_record(value, shape, options); !read) {
        return make_error(std::move(read).error());
    }
    return options;
}

} // namespace tarnwick::host
