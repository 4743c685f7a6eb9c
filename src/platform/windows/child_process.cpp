#include "platform/child_process.hpp"

#include "common/messages.hpp"
#include "platform/env.hpp"
#include "platform/portable/command_check.hpp"
#include "platform/portable/hang_up_state.hpp"
#include "platform/thread_name.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/environment.hpp"
#include "platform/windows/program_search.hpp"
#include "platform/windows/win32.hpp"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace tarnwick::platform {

namespace {

using win32::UniqueHandle;

/// The child's environment: the base environment, with `changes` set over it in order, names
/// matched without regard to case as the system does.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries = process_environment();
    for (const auto& [name, value] : changes) {
        win32::set_variable(entries, name, value);
    }
    return entries;
}

std::optional<std::string> env_value(const std::vector<std::string>& entries, std::string_view name) {
    for (const auto& entry : entries) {
        const std::string_view entry_name = win32::variable_name(entry);
        if (entry_name.size() < entry.size() && win32::same_variable_name(entry_name, name)) {
            return entry.substr(entry_name.size() + 1);
        }
    }
    return std::nullopt;
}

/// The environment block the system takes: each entry ended by a zero, the whole by another, the
/// entries in the order of their names without regard to case, as the system keeps them.
std::wstring environment_block(const std::vector<std::string>& entries) {
    std::vector<std::wstring> wide_entries;
    wide_entries.reserve(entries.size());
    for (const auto& entry : entries) {
        wide_entries.push_back(win32::wide(entry));
    }
    std::ranges::stable_sort(wide_entries, [](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view left = std::wstring_view(a).substr(0, a.find(L'=', 1));
        const std::wstring_view right = std::wstring_view(b).substr(0, b.find(L'=', 1));
        return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                      static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& entry : wide_entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

/// Where the program is: a bare name is looked for in the PATH of the child's environment, as it
/// stands and then with each extension of its PATHEXT, one folder after the other; a name with a
/// folder is taken as it stands. Nothing when a bare name is not found.
std::optional<std::string> program_path(const std::string& program,
                                        const std::vector<std::string>& environment) {
    if (win32::has_directory(program)) {
        return program;
    }
    std::vector<std::string> names = {program};
    for (const std::string& extension : win32::executable_extensions(env_value(environment, "PATHEXT"))) {
        names.push_back(program + extension);
    }
    return win32::search_path(env_value(environment, "PATH").value_or(""), names);
}

std::wstring command_line(const PtyCommand& command) {
    std::wstring line = win32::quoted_argument(win32::wide(command.program));
    for (const auto& arg : command.args) {
        line += L' ';
        line += win32::quoted_argument(win32::wide(arg));
    }
    return line;
}

/// The attribute list that attaches the new process to the pseudo-console.
class ConsoleAttribute {
  public:
    explicit ConsoleAttribute(HPCON console) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<unsigned char[]>(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            list_ = list;
            ok_ = ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                              sizeof console, nullptr, nullptr) != FALSE;
        }
    }
    ConsoleAttribute(const ConsoleAttribute&) = delete;
    ConsoleAttribute& operator=(const ConsoleAttribute&) = delete;
    ~ConsoleAttribute() {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }

    bool ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::unique_ptr<unsigned char[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
};

} // namespace

// ---- PtyChild ----

/// The process handle and id and, once waited for, the exit code. The system keeps no zombie:
/// closing the handle is all the release there is.
struct PtyChild::Handle {
    UniqueHandle process;
    DWORD pid = 0;
    std::optional<int> exit_code;
};

std::optional<std::uint32_t> PtyChild::process_id() const {
    if (!handle_) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(handle_->pid);
}

Result<void> PtyChild::kill() {
    if (!handle_ || handle_->exit_code) {
        return {};
    }
    if (!::TerminateProcess(handle_->process.get(), 1)) {
        const DWORD error = ::GetLastError();
        // A process that has ended already refuses to be ended.
        DWORD code = 0;
        if (::GetExitCodeProcess(handle_->process.get(), &code) && code != STILL_ACTIVE) {
            return {};
        }
        return make_error(win32::error_text(error));
    }
    return {};
}

Result<int> PtyChild::wait() {
    if (!handle_) {
        return make_error(win32::error_text(ERROR_INVALID_HANDLE));
    }
    if (handle_->exit_code) {
        return *handle_->exit_code;
    }
    if (::WaitForSingleObject(handle_->process.get(), INFINITE) == WAIT_FAILED) {
        return make_error(win32::last_error_text());
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(handle_->process.get(), &code)) {
        return make_error(win32::last_error_text());
    }
    handle_->exit_code = static_cast<int>(code);
    return *handle_->exit_code;
}

HangUp hang_up(std::vector<PtyChild> children) {
    // Closing the pseudo-console ends the processes attached to it; here each child is ended at
    // once. Its end is waited for on a thread of its own, which holds its handle until then, so
    // that its process id cannot pass to another process meanwhile: a process whose end waits on
    // a driver must not hold up the caller.
    auto state = std::make_shared<HangUp::State>();
    std::erase_if(children, [](const PtyChild& child) { return !child.process_id(); });
    for (PtyChild& child : children) {
        (void)child.kill();
    }
    auto ending = std::make_shared<std::vector<PtyChild>>(std::move(children));
    const auto finish = [ending, state] {
        for (PtyChild& child : *ending) {
            (void)child.wait();
        }
        state->finish();
        ending->clear();
    };
    try {
        std::thread([finish] {
            set_current_thread_name("pty-hang-up");
            finish();
        }).detach();
    } catch (const std::system_error&) {
        state->finish(); // the handles are closed here; the processes end on their own
    }
    return HangUp(std::move(state));
}

// ---- PtySlave ----

Result<PtyChild> PtySlave::spawn(const PtyCommand& command) {
    if (auto checked = portable::check_encodable(command); !checked) {
        return make_error(std::move(checked).error());
    }
    if (!handle_) {
        return make_error(win32::error_text(ERROR_INVALID_HANDLE));
    }
    std::wstring line = command_line(command);
    const auto failure = [&](DWORD error) {
        return make_error(
            messages::process_not_created(win32::narrow(line), command.cwd, win32::error_text(error)));
    };

    const std::vector<std::string> environment = child_environment(command.env);
    const auto program = program_path(command.program, environment);
    if (!program) {
        return failure(ERROR_FILE_NOT_FOUND);
    }
    const std::wstring application = win32::wide(*program);
    std::wstring block = environment_block(environment);
    const std::wstring cwd = win32::wide(command.cwd);

    const ConsoleAttribute attribute(handle_->console->get());
    if (!attribute.ok()) {
        return make_error(win32::last_error_text());
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // Standard handles of none: the console gives the child its own, and the host's (a pipe, when
    // its output is redirected) are not passed on.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = attribute.get();
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                          EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, block.data(),
                          cwd.empty() ? nullptr : cwd.c_str(), &startup.StartupInfo, &started)) {
        return failure(::GetLastError());
    }
    ::CloseHandle(started.hThread);
    return PtyChild(make_owned<PtyChild::Handle>(UniqueHandle(started.hProcess), started.dwProcessId));
}

} // namespace tarnwick::platform
