#include "platform/process_info.hpp"

#include "common/ascii_case.hpp"
#include "platform/windows/win32.hpp"

#include <cstring>
#include <tlhelp32.h>
#include <winternl.h>

namespace tarnwick::platform {
namespace {

// Where the current directory sits in another process's memory (64-bit layouts): the process
// environment block points to the process parameters, which hold it as a counted UTF-16 string.
constexpr std::size_t parameters_in_environment_block = 0x20;
constexpr std::size_t current_directory_in_parameters = 0x38;
constexpr std::size_t longest_directory_bytes = 32768;

/// Reads exactly `size` bytes at `address` of the process.
bool read_exactly(HANDLE process, std::uint64_t address, void* into, std::size_t size) {
    SIZE_T got = 0;
    return ::ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)),
                               into, size, &got) &&
           got == size;
}

std::uint64_t read_address(HANDLE process, std::uint64_t address) {
    std::uint64_t value = 0;
    return read_exactly(process, address, &value, sizeof value) ? value : 0;
}

} // namespace

bool process_alive(std::uint32_t pid) {
    const win32::UniqueHandle process(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    DWORD code = 0;
    // The exit code is the only test: a process that ended with 259 counts as running.
    return process && ::GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

std::optional<std::string> process_cwd(std::uint32_t pid) {
    const win32::UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) {
        return std::nullopt;
    }
    PROCESS_BASIC_INFORMATION basic{};
    if (::NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic, sizeof basic, nullptr) !=
        0) {
        return std::nullopt;
    }
    const auto environment_block = reinterpret_cast<std::uintptr_t>(basic.PebBaseAddress);
    if (environment_block == 0) {
        return std::nullopt;
    }
    const std::uint64_t parameters =
        read_address(process.get(), environment_block + parameters_in_environment_block);
    if (parameters == 0) {
        return std::nullopt;
    }
    unsigned char counted[16];
    if (!read_exactly(process.get(), parameters + current_directory_in_parameters, counted, sizeof counted)) {
        return std::nullopt;
    }
    std::uint16_t length = 0;
    std::uint64_t characters = 0;
    std::memcpy(&length, counted, sizeof length);
    std::memcpy(&characters, counted + 8, sizeof characters);
    if (length == 0 || length > longest_directory_bytes || characters == 0) {
        return std::nullopt;
    }
    std::string bytes(length, '\0');
    if (!read_exactly(process.get(), characters, bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    std::u16string units(bytes.size() / 2, u'\0'); // an odd last byte is no unit
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return utf16_to_utf8_lossy(units);
}

std::vector<ProcessEntry> running_processes() {
    std::vector<ProcessEntry> processes;
    const win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return processes;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        const std::wstring_view name(entry.szExeFile, ::wcsnlen(entry.szExeFile, MAX_PATH));
        processes.push_back(
            ProcessEntry{entry.th32ProcessID, entry.th32ParentProcessID, win32::narrow(name)});
    }
    return processes;
}

std::optional<std::vector<ProcessEntry>> child_processes(std::uint32_t) {
    return std::nullopt; // the system has no list of a process's children but the full snapshot
}

bool runs_program_file(std::string_view process_name, std::string_view file_name) {
    // The snapshot names the program file itself ("timeout.exe"), in the case it was written.
    return equal_ignoring_ascii_case(process_name, file_name);
}

} // namespace tarnwick::platform
