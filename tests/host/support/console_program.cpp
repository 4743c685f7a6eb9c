// A program for the session tests on Windows, where a program started in a pseudo-console is
// given the console's own input and output only once it opens them (CONIN$, CONOUT$). It runs the
// steps named by its arguments, in order; started without any, it reads lines as a shell does and
// runs the steps of each (a "print" line prints the rest of the line). Text goes to the console as
// UTF-16, so characters beyond ASCII survive whatever the console's code page is.
//
//   print TEXT     writes TEXT, each line feed in it as a line end
//   env NAME       writes the variable's value (nothing when it is not set) and "|"
//   cwd            writes the working directory and a line end
//   cd DIR         makes DIR the working directory
//   size FILE      adds the console's rows and columns ("24 80") and a line feed to FILE
//   size-per-line FILE   adds the size to FILE, then again after every line read, until the
//                  input ends (a file, for a console one cell wide would draw the text one
//                  character a line)
//   echo           writes back every line read, until the input ends
//   read N FILE    reads N bytes of raw input (no echo, no line editing) into FILE
//   flood          writes "y" lines until it is ended
//   child          starts a child that waits (this program, "wait")
//   end-child      ends that child
//   wait           waits until it is ended (ten minutes at most)
//   exit N         ends with the exit code N
//
// Run under any other name (a copy called pwsh.exe, say) it writes "args:" and each of its
// arguments in brackets, and a line end.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

HANDLE console_output() {
    static const HANDLE output =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    return output;
}

HANDLE console_input() {
    static const HANDLE input =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    return input;
}

void write(const std::wstring& text) {
    std::wstring out;
    for (const wchar_t c : text) {
        if (c == L'\n' && (out.empty() || out.back() != L'\r')) {
            out.push_back(L'\r');
        }
        out.push_back(c);
    }
    DWORD written = 0;
    ::WriteConsoleW(console_output(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

void add_size(const wchar_t* file) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(console_output(), &info);
    if (FILE* out = _wfopen(file, L"ab")) {
        std::fprintf(out, "%d %d\n", info.srWindow.Bottom - info.srWindow.Top + 1,
                     info.srWindow.Right - info.srWindow.Left + 1);
        std::fclose(out);
    }
}

/// One line of input as the console's line editing gives it, without its line end; false at the end.
bool read_line(std::wstring& line) {
    wchar_t buffer[4096];
    DWORD read = 0;
    if (!::ReadConsoleW(console_input(), buffer, 4096, &read, nullptr) || read == 0) {
        return false;
    }
    line.assign(buffer, read);
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) {
        line.pop_back();
    }
    return true;
}

bool read_raw(std::size_t count, const wchar_t* file) {
    ::SetConsoleMode(console_input(), 0);
    ::SetConsoleCP(CP_UTF8);
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        DWORD read = 0;
        if (!::ReadFile(console_input(), buffer, sizeof buffer, &read, nullptr) || read == 0) {
            return false;
        }
        bytes.append(buffer, read);
    }
    FILE* out = _wfopen(file, L"wb");
    if (out == nullptr) {
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return true;
}

std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

std::wstring working_directory() {
    std::wstring dir(32768, L'\0');
    dir.resize(::GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data()));
    return dir;
}

bool named_as_ourselves(const wchar_t* self) {
    const wchar_t* name = std::wcsrchr(self, L'\\');
    name = name != nullptr ? name + 1 : self;
    return _wcsnicmp(name, L"tarnwick-test-console", 21) == 0;
}

/// Starts this program again with "wait"; gives its process handle.
HANDLE start_waiting_child() {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    std::wstring line = L"\"" + self + L"\" wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
        return nullptr;
    }
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

/// Runs `steps`; gives the exit code when one of them ends the program.
std::optional<int> run(const std::vector<std::wstring>& steps) {
    static HANDLE child = nullptr;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::wstring& step = steps[i];
        const bool has_argument = i + 1 < steps.size();
        if (step == L"print" && has_argument) {
            write(steps[++i]);
        } else if (step == L"env" && has_argument) {
            write(variable(steps[++i].c_str()) + L"|");
        } else if (step == L"cwd") {
            write(working_directory() + L"\r\n");
        } else if (step == L"cd" && has_argument) {
            ::SetCurrentDirectoryW(steps[++i].c_str());
        } else if (step == L"size" && has_argument) {
            add_size(steps[++i].c_str());
        } else if (step == L"size-per-line" && has_argument) {
            const std::wstring file = steps[++i];
            add_size(file.c_str());
            for (std::wstring line; read_line(line);) {
                add_size(file.c_str());
            }
        } else if (step == L"echo") {
            for (std::wstring line; read_line(line);) {
                write(line + L"\r\n");
            }
        } else if (step == L"read" && i + 2 < steps.size()) {
            if (!read_raw(std::wcstoull(steps[i + 1].c_str(), nullptr, 10), steps[i + 2].c_str())) {
                return 3;
            }
            i += 2;
        } else if (step == L"flood") {
            std::wstring lines;
            for (int n = 0; n < 256; ++n) {
                lines += L"y\r\n";
            }
            for (;;) {
                write(lines);
            }
        } else if (step == L"child") {
            child = start_waiting_child();
        } else if (step == L"end-child" && child != nullptr) {
            ::TerminateProcess(child, 1);
            ::WaitForSingleObject(child, INFINITE);
            ::CloseHandle(child);
            child = nullptr;
        } else if (step == L"wait") {
            ::Sleep(10 * 60 * 1000);
        } else if (step == L"exit" && has_argument) {
            return static_cast<int>(std::wcstol(steps[++i].c_str(), nullptr, 10));
        } else {
            write(L"unknown step " + step + L"\r\n");
            return 2;
        }
    }
    return std::nullopt;
}

/// The steps of one line typed to the program: words split at spaces, but a "print" line prints
/// the rest of the line and a line end.
std::vector<std::wstring> steps_of(const std::wstring& line) {
    if (line.starts_with(L"print ")) {
        return {L"print", line.substr(6) + L"\n"};
    }
    std::vector<std::wstring> steps;
    std::wistringstream words(line);
    for (std::wstring word; words >> word;) {
        steps.push_back(word);
    }
    return steps;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (!named_as_ourselves(argv[0])) {
        std::wstring text = L"args:";
        for (int i = 1; i < argc; ++i) {
            text += L"[" + std::wstring(argv[i]) + L"]";
        }
        write(text + L"\r\n");
        return 0;
    }
    if (argc > 1) {
        return run(std::vector<std::wstring>(argv + 1, argv + argc)).value_or(0);
    }
    for (std::wstring line; read_line(line);) {
        if (const auto code = run(steps_of(line))) {
            return *code;
        }
    }
    return 0;
}
