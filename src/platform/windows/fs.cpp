#include "platform/fs.hpp"

#include "platform/windows/win32.hpp"

#include <shlobj.h>
#include <vector>

namespace tarnwick::platform {
namespace {

Error last_error() {
    return make_error(win32::last_error_text());
}

win32::UniqueHandle open_for_reading(const std::filesystem::path& path) {
    return win32::UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

Result<void> write_fully(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        const DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!::WriteFile(file, data.data(), chunk, &written, nullptr)) {
            return last_error();
        }
        data.remove_prefix(written);
    }
    return {};
}

} // namespace

Result<std::filesystem::path> app_config_dir(std::string_view identifier) {
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    if (FAILED(result) || folder == nullptr) {
        ::CoTaskMemFree(folder);
        return make_error(win32::error_text(static_cast<DWORD>(result)));
    }
    std::filesystem::path dir(folder);
    ::CoTaskMemFree(folder);
    return dir / path_from_text(identifier);
}

bool has_metadata(const std::filesystem::path& path) {
    return win32::followed_attributes(path.native()).has_value();
}

Result<std::string> read_file(const std::filesystem::path& path) {
    const win32::UniqueHandle file = open_for_reading(path);
    if (!file) {
        return last_error();
    }
    std::string content;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        content.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return last_error();
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, got);
    }
}

Result<void> create_directories(const std::filesystem::path& dir) {
    // From the outermost missing folder inwards; the system's own text names a failure.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = dir; !at.empty(); at = at.parent_path()) {
        if (const auto attributes = win32::followed_attributes(at.native())) {
            if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return make_error(win32::error_text(ERROR_ALREADY_EXISTS));
            }
            break;
        }
        missing.push_back(at);
        if (at == at.root_path() || at.parent_path() == at) {
            break;
        }
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!::CreateDirectoryW(folder->c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return last_error();
        }
    }
    return {};
}

Result<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, 0)) {
        return last_error();
    }
    return {};
}

Result<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // One rename that replaces the old file, written through to the disk before it returns.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return last_error();
    }
    return {};
}

Result<void> sync_directory(const std::filesystem::path&) {
    // A directory cannot be flushed here; the rename into it was written through already.
    return {};
}

std::uint32_t process_id() {
    return ::GetCurrentProcessId();
}

struct OutputFile::Handle {
    win32::UniqueHandle file;
};

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    win32::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return last_error();
    }
    return OutputFile(std::make_shared<Handle>(Handle{std::move(file)}));
}

Result<void> OutputFile::write_all(std::string_view data) {
    if (!handle_) {
        return make_error(win32::error_text(ERROR_INVALID_HANDLE));
    }
    return write_fully(handle_->file.get(), data);
}

Result<void> OutputFile::sync() {
    if (!handle_) {
        return make_error(win32::error_text(ERROR_INVALID_HANDLE));
    }
    if (!::FlushFileBuffers(handle_->file.get())) {
        return last_error();
    }
    return {};
}

void OutputFile::close() {
    handle_.reset();
}

} // namespace tarnwick::platform
