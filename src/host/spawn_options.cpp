#include "host/spawn_options.hpp"

#include "common/json_read.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::host {
namespace {


constexpr RecordField fields[] = {
    {"id", true},     {"shell", false}, {"args", false}, {"cwd", false},
    {"theme", false}, {"cols", false},  {"rows", false}, {"env", false},
};
constexpr RecordShape shape{"SpawnOptions", fields};

Result<void> read_env(std::map<std::string, std::string>& env, const nlohmann::json& value) {
    auto pairs = read_string_map(value);
    if (!pairs) {
        return make_error(std::move(pairs).error());
    }
    env.clear();
    for (auto& [name, text] : *pairs) {
        env.insert_or_assign(std::move(name), std::move(text));
    }
    return {};
}

} // namespace

Result<pty::SpawnOptions> read_spawn_options(const nlohmann::json& value) {
    pty::SpawnOptions options; // holds the defaults of the members that may be missing
    auto read =
        read_record(value, shape, [&](std::size_t field, const nlohmann::json& v) -> Result<void> {
            switch (field) {
            case 0:
                return assign_to(options.id, read_string(v));
            case 1:
                return assign_to(options.shell, read_optional_string(v));
            case 2:
                return assign_to(options.args, read_string_list(v));
            case 3:
                return assign_to(options.cwd, read_optional_string(v));
            case 4:
                return assign_to(options.theme, read_optional_string(v));
            case 5:
                return assign_to(options.cols, read_u16(v));
            case 6:
                return assign_to(options.rows, read_u16(v));
            default:
                return read_env(options.env, v);
            }
        });
    if (!read) {
        return make_error(std::move(read).error());
    }
    return options;
}

} // namespace tarnwick::host
