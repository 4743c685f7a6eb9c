#include "platform/fs.hpp"

#include "common/messages.hpp"
#include "platform/windows/win32.hpp"

#include <cstddef>
#include <cstring>
#include <shlobj.h>
#include <vector>
#include <winioctl.h>

namespace tarnwick::platform {
namespace {

Error last_error() {
    return make_error(win32::last_error_text());
}

/// Requires that `file` is a file on a disk: a pipe or a device could block the later reads and
/// writes or never end.
Result<void> check_regular(const win32::UniqueHandle& file) {
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return make_error(messages::not_a_regular_file);
    }
    return {};
}

/// A regular file opened for reading, with its size at the open.
struct RegularFile {
    win32::UniqueHandle file;
    std::uint64_t size = 0;
};

Result<RegularFile> open_for_reading(const std::filesystem::path& path) {
    RegularFile opened{win32::UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))};
    if (!opened.file) {
        return last_error();
    }
    if (auto regular = check_regular(opened.file); !regular) {
        return make_error(std::move(regular).error());
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(opened.file.get(), &size)) {
        return last_error();
    }
    opened.size = static_cast<std::uint64_t>(size.QuadPart);
    return opened;
}

/// Reads the opened file to its end, at most `max_size` bytes: a file that was larger at the open,
/// or has grown since, is refused before more than that is held in memory.
Result<std::string> read_bounded(const RegularFile& opened, std::size_t max_size) {
    if (opened.size > max_size) {
        return make_error(messages::file_too_large(max_size));
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(opened.size));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(opened.file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return last_error();
        }
        if (got == 0) {
            return content;
        }
        if (got > max_size - content.size()) {
            return make_error(messages::file_too_large(max_size));
        }
        content.append(buffer, got);
    }
}

/// The fixed part of the system's reparse data of a symbolic link (`REPARSE_DATA_BUFFER`); its
/// names follow it, placed by their offsets and lengths in bytes.
struct SymbolicLinkData {
    ULONG tag;
    USHORT data_length;
    USHORT reserved;
    USHORT substitute_offset;
    USHORT substitute_length;
    USHORT print_offset;
    USHORT print_length;
    ULONG flags;
};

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

FileKind file_kind(const std::filesystem::path& path) {
    const auto attributes = win32::followed_attributes(path.native());
    if (!attributes) {
        return FileKind::none;
    }
    return (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::other : FileKind::regular;
}

std::optional<std::filesystem::path> link_target(const std::filesystem::path& path) {
    const win32::UniqueHandle link(
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::vector<std::byte> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    SymbolicLinkData link_data{};
    if (!link ||
        !::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                           static_cast<DWORD>(data.size()), &got, nullptr) ||
        got < sizeof link_data) {
        return std::nullopt; // no reparse point at all: a file, a folder
    }
    std::memcpy(&link_data, data.data(), sizeof link_data);
    if (link_data.tag != IO_REPARSE_TAG_SYMLINK ||
        sizeof link_data + link_data.substitute_offset + link_data.substitute_length > got) {
        return std::nullopt;
    }
    std::wstring target(link_data.substitute_length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), data.data() + sizeof link_data + link_data.substitute_offset,
                target.size() * sizeof(wchar_t));
    if ((link_data.flags & SYMLINK_FLAG_RELATIVE) != 0) {
        // The system resolves "." and ".." in a relative target by the text alone.
        return (path.parent_path() / target).lexically_normal();
    }
    // An absolute target is in the system's own namespace: \??\C:\folder, \??\UNC\server\share.
    if (target.starts_with(L"\\??\\UNC\\")) {
        return L"\\\\" + target.substr(8);
    }
    if (target.starts_with(L"\\??\\")) {
        return target.substr(4);
    }
    return target;
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size) {
    auto opened = open_for_reading(path);
    if (!opened) {
        return make_error(std::move(opened).error());
    }
    return read_bounded(*opened, max_size);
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
    // The source is checked as read_file checks it; the system then copies it whole, of any size.
    if (auto source = open_for_reading(from); !source) {
        return make_error(std::move(source).error());
    }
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

Result<void> remove_file(const std::filesystem::path& path) {
    if (!::DeleteFileW(path.c_str())) {
        return last_error();
    }
    return {};
}

std::vector<std::string> directory_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    const std::filesystem::path pattern = (dir.empty() ? std::filesystem::path(L".") : dir) / L"*";
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(win32::narrow(name));
        }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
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
    if (auto regular = check_regular(file); !regular) {
        return make_error(std::move(regular).error());
    }
    return OutputFile(make_owned<Handle>(Handle{std::move(file)}));
}

Result<OutputFile> OutputFile::create_like(const std::filesystem::path& path, const std::filesystem::path&) {
    // Files here have no permission bits: the new file takes the access list its folder passes
    // on, as the file it replaces did unless an access list of its own was set on it.
    return create(path);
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
