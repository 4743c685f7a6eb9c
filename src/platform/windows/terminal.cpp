#include "platform/terminal.hpp"

#include "common/messages.hpp"
#include "platform/thread_name.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/win32.hpp"

#include <algorithm>
#include <atomic>
#include <random>
#include <system_error>
#include <thread>

namespace tarnwick::platform {

namespace {

using win32::UniqueHandle;

/// Room in each direction of the console's pipes. A larger input pipe lets a paste go in with
/// fewer rounds; the console host reads its input as it comes.
constexpr DWORD pipe_room = 64 * 1024;

/// Tells the readers and the writer of a terminal that its master side is gone: an event
/// that stays set, which wakes a reader waiting for output and a writer waiting for room.
struct Shutdown {
    UniqueHandle event;

    bool signalled() const { return ::WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0; }
};

/// What a reader, writer or master side that has been moved from answers.
Error moved_from() {
    return make_error(win32::error_text(ERROR_INVALID_HANDLE));
}

/// Another handle of the same pipe end.
Result<UniqueHandle> duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        return make_error(win32::last_error_text());
    }
    return UniqueHandle(copy);
}

/// A name no other pipe of this machine has.
std::wstring unique_pipe_name() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return L"\\\\.\\pipe\\tarnwick-console-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter) + L"-" + std::to_wstring(random()) + std::to_wstring(random());
}

/// The console's output: our end reads with overlapped operations, so that a reader waiting for
/// output also wakes when the master side is dropped; the console's end writes plainly. A
/// named pipe of one instance, connected at once, for that is what overlapped reading needs.
Result<std::pair<UniqueHandle, UniqueHandle>> output_pipe() {
    const std::wstring name = unique_pipe_name();
    UniqueHandle ours(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, pipe_room, 0,
        nullptr));
    if (!ours) {
        return make_error(win32::last_error_text());
    }
    UniqueHandle theirs(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!theirs) {
        return make_error(win32::last_error_text());
    }
    return std::pair{std::move(ours), std::move(theirs)};
}

/// Whether this runs under Wine rather than on Windows itself.
bool running_under_wine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

/// The console's size for `size`; the console counts in signed 16-bit cells.
COORD console_size(PtySize size) {
    return COORD{static_cast<SHORT>(std::min<int>(size.cols, SHRT_MAX)),
                 static_cast<SHORT>(std::min<int>(size.rows, SHRT_MAX))};
}

/// The console's options: it takes the cursor position from the terminal, resizes without
/// reflowing what the terminal shows, and asks for keys in its own input form. Wine's console
/// host ends at once when asked to take the cursor position, so there that one is left out.
DWORD console_flags() {
    constexpr DWORD resize_quirk = 0x2;
    constexpr DWORD win32_input_mode = 0x4;
    constexpr DWORD all = PSEUDOCONSOLE_INHERIT_CURSOR | resize_quirk | win32_input_mode;
    static const DWORD flags = running_under_wine() ? all & ~DWORD{PSEUDOCONSOLE_INHERIT_CURSOR} : all;
    return flags;
}

} // namespace

namespace win32 {

PseudoConsole::~PseudoConsole() {
    // Before Windows 11 24H2 closing waits until the console host has written its last output;
    // with nothing left reading the pipe (a reader waiting for the page to catch up) that wait
    // would never end, so the close runs on a thread of its own. The readers end on the shutdown
    // event meanwhile, whatever the host does.
    HPCON console = console_;
    try {
        std::thread([console] {
            set_current_thread_name("pty-close");
            ::ClosePseudoConsole(console);
        }).detach();
    } catch (const std::system_error&) {
        ::ClosePseudoConsole(console);
    }
}

} // namespace win32

/// A copy of the output's read end, with its own event for overlapped reads.
struct PtyReader::Handle {
    UniqueHandle pipe;
    UniqueHandle ready;
    std::shared_ptr<Shutdown> shutdown;
};

/// A copy of the input's write end, which writes without waiting.
struct PtyWriter::Handle {
    UniqueHandle pipe;
    std::shared_ptr<Shutdown> shutdown;
};

/// Our ends of both pipes and the console. Dropping it signals every reader and writer, then lets
/// go of the console, which is closed once the slave side has gone too.
struct PtyMaster::Handle {
    ~Handle() { ::SetEvent(shutdown->event.get()); }

    // Released last-declared first: our pipe ends before the console.
    std::shared_ptr<win32::PseudoConsole> console;
    std::shared_ptr<Shutdown> shutdown;
    UniqueHandle input;
    UniqueHandle output;
};

// ---- PtyReader ----

Result<std::size_t> PtyReader::read(char* buffer, std::size_t size) {
    if (!handle_) {
        return moved_from();
    }
    const Handle& end = *handle_;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    while (true) {
        if (end.shutdown->signalled()) {
            return std::size_t{0};
        }
        OVERLAPPED overlapped{};
        overlapped.hEvent = end.ready.get();
        if (!::ReadFile(end.pipe.get(), buffer, wanted, nullptr, &overlapped)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                return std::size_t{0};
            }
            if (error != ERROR_IO_PENDING) {
                return make_error(win32::error_text(error));
            }
            const HANDLE events[] = {end.ready.get(), end.shutdown->event.get()};
            if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                // The buffer is the caller's again only once the cancelled read has ended.
                ::CancelIoEx(end.pipe.get(), &overlapped);
                DWORD ignored = 0;
                ::GetOverlappedResult(end.pipe.get(), &overlapped, &ignored, TRUE);
                return std::size_t{0};
            }
        }
        DWORD read = 0;
        if (!::GetOverlappedResult(end.pipe.get(), &overlapped, &read, FALSE)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                return std::size_t{0};
            }
            return make_error(win32::error_text(error));
        }
        // A write of nothing completes a read with nothing: that is not the end of the output.
        if (read > 0) {
            return std::size_t{read};
        }
    }
}

// ---- PtyWriter ----

Result<std::size_t> PtyWriter::write_some(std::string_view bytes) {
    if (!handle_) {
        return moved_from();
    }
    // The pipe does not wait: each write takes what fits, and nothing once it is full.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, pipe_room));
        DWORD n = 0;
        if (!::WriteFile(handle_->pipe.get(), bytes.data() + written, chunk, &n, nullptr)) {
            return make_error(win32::last_error_text());
        }
        if (n == 0) {
            break;
        }
        written += n;
    }
    return written;
}

Result<void> PtyWriter::write_all(std::string_view bytes) {
    if (!handle_) {
        return moved_from();
    }
    // A pipe gives no signal when room is made, so a full one is tried again after a pause that
    // grows while it stays full; the shutdown event cuts the pause short. A console whose host
    // has gone refuses the write, so this never waits for ever.
    DWORD pause = 1;
    while (true) {
        if (handle_->shutdown->signalled()) {
            return make_error(messages::terminal_closed);
        }
        auto written = write_some(bytes);
        if (!written) {
            return make_error(std::move(written).error());
        }
        bytes.remove_prefix(*written);
        if (bytes.empty()) {
            return {};
        }
        if (*written > 0) {
            pause = 1;
            continue;
        }
        ::WaitForSingleObject(handle_->shutdown->event.get(), pause);
        pause = std::min<DWORD>(pause * 2, 16);
    }
}

Result<void> PtyWriter::flush() {
    return {};
}

// ---- PtyMaster ----

Result<PtyReader> PtyMaster::clone_reader() const {
    if (!handle_) {
        return moved_from();
    }
    auto pipe = duplicate(handle_->output.get());
    if (!pipe) {
        return make_error(std::move(pipe).error());
    }
    UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) {
        return make_error(win32::last_error_text());
    }
    return PtyReader(
        make_owned<PtyReader::Handle>(std::move(pipe).value(), std::move(ready), handle_->shutdown));
}

Result<PtyWriter> PtyMaster::take_writer() {
    if (!handle_) {
        return moved_from();
    }
    if (writer_taken_) {
        return make_error(messages::writer_taken_twice);
    }
    auto pipe = duplicate(handle_->input.get());
    if (!pipe) {
        return make_error(std::move(pipe).error());
    }
    writer_taken_ = true;
    return PtyWriter(make_owned<PtyWriter::Handle>(std::move(pipe).value(), handle_->shutdown));
}

Result<void> PtyMaster::resize(PtySize size) {
    if (!handle_) {
        return moved_from();
    }
    const HRESULT result = ::ResizePseudoConsole(handle_->console->get(), console_size(size));
    if (FAILED(result)) {
        return make_error(messages::console_not_resized(
            size.cols, size.rows, "HRESULT: " + std::to_string(static_cast<std::int32_t>(result))));
    }
    return {};
}

// ---- open_pty ----

Result<PtyPair> open_pty(PtySize size) {
    HANDLE input_read = nullptr;
    HANDLE input_write = nullptr;
    if (!::CreatePipe(&input_read, &input_write, nullptr, pipe_room)) {
        return make_error(win32::last_error_text());
    }
    UniqueHandle console_input(input_read);
    UniqueHandle input(input_write);
    // Writes to a full input take what fits instead of waiting (see PtyWriter).
    DWORD no_wait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!::SetNamedPipeHandleState(input.get(), &no_wait, nullptr, nullptr)) {
        return make_error(win32::last_error_text());
    }
    auto output = output_pipe();
    if (!output) {
        return make_error(std::move(output).error());
    }
    auto [output_read, console_output] = std::move(output).value();

    auto shutdown = std::make_shared<Shutdown>();
    shutdown->event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!shutdown->event) {
        return make_error(win32::last_error_text());
    }

    HPCON handle = nullptr;
    const HRESULT created =
        ::CreatePseudoConsole(console_size(size), console_input.get(), console_output.get(), console_flags(), &handle);
    if (FAILED(created)) {
        return make_error(messages::console_not_created(static_cast<std::int32_t>(created)));
    }
    // The console host holds copies of its ends; ours would keep the output open after it ends.
    auto console = std::make_shared<win32::PseudoConsole>(handle);
    console_input.reset();
    console_output.reset();

    auto master =
        make_owned<PtyMaster::Handle>(console, std::move(shutdown), std::move(input), std::move(output_read));
    return PtyPair{PtyMaster(std::move(master)), PtySlave(make_owned<PtySlave::Handle>(std::move(console)))};
}

} // namespace tarnwick::platform
