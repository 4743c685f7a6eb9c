#include "platform/path_search.hpp"

#include "platform/env.hpp"
#include "platform/windows/program_search.hpp"

namespace tarnwick::platform {

std::optional<std::string> find_executable(std::string_view program, std::string_view path_list) {
    // A name with an extension is tried as it stands; one without, with each extension in turn.
    std::vector<std::string> names;
    if (win32::has_extension(program)) {
        names.emplace_back(program);
    } else {
        const auto pathext = env_var("PATHEXT");
        for (const std::string& extension : win32::executable_extensions(pathext)) {
            names.push_back(std::string(program) + extension);
        }
    }
    return win32::search_path(path_list, names);
}

} // namespace tarnwick::platform
