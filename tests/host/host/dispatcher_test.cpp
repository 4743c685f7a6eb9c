// The dispatcher through the headless host (the entry point of tarnwick-host-cli): names matched
// exactly, the web-view layer's argument errors, the reading rules of SpawnOptions, and each command.
#include "host/app_state.hpp"
#include "host/dispatcher.hpp"
#include "platform/fs.hpp"
#include "support/eventually.hpp"
#include "support/host_fixture.hpp"
#include "support/processes.hpp"
#include "support/session_program.hpp"
#include "support/system_text.hpp"
#include "support/temp_dir.hpp"
#include "webview/generated_context.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using tarnwick::testing::eventually;
using tarnwick::testing::home_variable;
using tarnwick::testing::HostFixture;
using tarnwick::testing::interactive_shell;
using tarnwick::testing::path_list;
using tarnwick::testing::process_gone;
using tarnwick::testing::program_file_name;
using tarnwick::testing::read_bytes;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::system_text;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_bytes;
using tarnwick::testing::write_program;
namespace windows_error = tarnwick::testing::windows_error;

/// What the Enter key sends.
constexpr const char* enter = "\r";

// The fifteen command names that the tests below loop over.
const std::vector<std::string> command_names = {
    "open_url",    "pane_process_info", "system_info", "config_path", "config_reset",
    "config_save", "config_load",       "pty_count",   "pty_kill",    "pty_resize",
    "path_exists", "pty_write",         "pty_spawn",   "list_shells", "pty_ack",
};

// Each name gets four near misses: a trailing space, a leading space, a capital first letter and
// the last character dropped. Every one must get the web view's not-found text.
TEST(Dispatcher, NamesMatchExactlyOrTheWebViewAnswersCommandNotFound) {
    HostFixture host;
    for (const auto& name : command_names) {
        std::string capital = name;
        // Shifts the lowercase first letter to upper case, so open_url becomes Open_url; every
        // listed name starts with a lowercase letter.
        capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
        for (const auto& other : {name + " ", " " + name, capital, name.substr(0, name.size() - 1)}) {
            EXPECT_EQ(host.call(other), json({{"err", "command " + other + " not found"}})) << other;
        }
    }
    // A count of zero shows that none of the near misses started a session.
    EXPECT_EQ(host.ok("pty_count"), 0); // nothing ran
}

TEST(Dispatcher, WithoutTheSharedStateOnlyTheThreeStatelessCommandsRun) {
    // An application whose setup hook has not run: no state is registered.
    struct Answer final : tarnwick::webview::Responder {
        // Holds the caller's string by reference and stores "ok " or "err " plus the reply, so
        // that string must outlive the responder.
        explicit Answer(std::string& text) : text_(text) {}
        void resolve(std::string reply) override { text_ = "ok " + reply; }
        void reject(std::string message) override { text_ = "err " + message; }
        std::string& text_;
    };
    // Accepts and drops every event, so the app needs no page to send to.
    struct NoEvents final : tarnwick::webview::EventTarget {
        tarnwick::Result<void> send(std::string_view, std::string) override { return {}; }
    };
    // No state is registered with this app, so the handlers that look state up find none.
    auto app = std::make_shared<tarnwick::webview::App>(tarnwick::webview::generated_context().product,
                                                        std::make_shared<NoEvents>());
    for (const auto& name : command_names) {
        std::string text;
        {
            tarnwick::webview::Invocation call(name, json::object(), app, std::make_unique<Answer>(text));
            // invoke_handler returns true for every one of these names, even when the answer is an
            // error.
            EXPECT_TRUE(tarnwick::host::invoke_handler(call));
        }
        // open_url and path_exists read their argument first, so an empty object fails on the
        // missing key. list_shells needs neither state nor arguments and answers with a list.
        // Every other name fails for lack of state.
        if (name == "open_url" || name == "path_exists") {
            EXPECT_EQ(text, "err command " + name + " missing required key " +
                                (name == "open_url" ? "url" : "path"));
        } else if (name == "list_shells") {
            EXPECT_TRUE(text.starts_with("ok [")) << text;
        } else {
            EXPECT_EQ(text, "err state not managed for command " + name);
        }
    }
}

// Each refused call gets exactly the web-view layer's text. Afterwards no session exists and the
// configuration folder was never made.
TEST(Dispatcher, MissingAndMisshapenArgumentsGiveTheWebViewTextsAndChangeNothing) {
    HostFixture host;
    // Builds the invalid-args shape, for example: invalid args `url` for command `open_url`:
    // invalid type: null, expected a string.
    const auto bad = [](const std::string& key, const std::string& command, const std::string& message) {
        return "invalid args `" + key + "` for command `" + command + "`: " + message;
    };
    struct Case {
        std::string command;
        json args;
        std::string error;
    };
    // Covers absent keys, a key in the wrong case (ID for id), wrong types, and numbers outside
    // u16 (65536) and u32 (-1).
    const Case cases[] = {
        {"open_url", json::object(), "command open_url missing required key url"},
        {"open_url", {{"url", nullptr}}, bad("url", "open_url", "invalid type: null, expected a string")},
        {"path_exists",
         {{"path", 5}},
         bad("path", "path_exists", "invalid type: integer `5`, expected a string")},
        {"pane_process_info", json::object(), "command pane_process_info missing required key ids"},
        {"pane_process_info",
         {{"ids", "p1"}},
         bad("ids", "pane_process_info", "invalid type: string \"p1\", expected a sequence")},
        {"pane_process_info",
         {{"ids", {"p1", 2}}},
         bad("ids", "pane_process_info", "invalid type: integer `2`, expected a string")},
        {"config_save", json::object(), "command config_save missing required key config"},
        {"pty_kill", {{"ID", "p1"}}, "command pty_kill missing required key id"},
        {"pty_write", {{"id", "p1"}}, "command pty_write missing required key data"},
        {"pty_write",
         {{"id", true}, {"data", "x"}},
         bad("id", "pty_write", "invalid type: boolean `true`, expected a string")},
        {"pty_resize", {{"id", "p1"}, {"cols", 80}}, "command pty_resize missing required key rows"},
        {"pty_resize",
         {{"id", "p1"}, {"cols", "80"}, {"rows", 24}},
         bad("cols", "pty_resize", "invalid type: string \"80\", expected u16")},
        {"pty_resize",
         {{"id", "p1"}, {"cols", 80}, {"rows", 65536}},
         bad("rows", "pty_resize", "invalid value: integer `65536`, expected u16")},
        {"pty_spawn", json::object(), "command pty_spawn missing required key options"},
        {"pty_ack", {{"id", "p1"}}, "command pty_ack missing required key bytes"},
        {"pty_ack",
         {{"id", "p1"}, {"bytes", -1}},
         bad("bytes", "pty_ack", "invalid value: integer `-1`, expected u32")},
        {"pty_ack",
         {{"id", "p1"}, {"bytes", 1}, {"window", "64k"}},
         bad("window", "pty_ack", "invalid type: string \"64k\", expected u32")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.err(c.command, c.args), c.error) << c.command << " " << c.args.dump();
    }
    EXPECT_EQ(host.ok("pty_count"), 0);
    // A refused command touches no disk: the configuration folder is still absent.
    EXPECT_FALSE(std::filesystem::exists(host.config_folder()));
}

// options may be an object keyed by field name or an array of fields in order, up to eight. Each
// case breaks one reading rule, and the reader's whole message must follow the fixed prefix.
TEST(Dispatcher, SpawnOptionsThatBreakTheReadingRulesAreRefusedWithTheReadersMessage) {
    HostFixture host;
    // Nine elements, one more than the eight fields of the array form.
    const json nine =
        json::array({"p1", "/bin/sh", json::array(), nullptr, nullptr, 80, 24, json::object(), "x"});
    struct Case {
        json options;
        std::string message;
    };
    // An empty object fails on id, while an empty array fails on its length, though the next test
    // accepts a one-element array. In the last case id is missing as well, but cwd sorts before
    // id, so cwd's type error is what gets reported.
    const Case cases[] = {
        {json::object(), "missing field `id`"},
        {json::array(), "invalid length 0, expected struct SpawnOptions with 8 elements"},
        {nine, "invalid length 9, expected fewer elements in array"},
        {"p1", "invalid type: string \"p1\", expected struct SpawnOptions"},
        {nullptr, "invalid type: null, expected struct SpawnOptions"},
        {{{"id", 5}}, "invalid type: integer `5`, expected a string"},
        {{{"id", "p1"}, {"shell", 5}}, "invalid type: integer `5`, expected a string"},
        {{{"id", "p1"}, {"cols", 70000}}, "invalid value: integer `70000`, expected u16"},
        {{{"id", "p1"}, {"cols", -1}}, "invalid value: integer `-1`, expected u16"},
        {{{"id", "p1"}, {"cols", 80.5}}, "invalid type: floating point `80.5`, expected u16"},
        {{{"id", "p1"}, {"cols", nullptr}}, "invalid type: null, expected u16"},
        {{{"id", "p1"}, {"args", "-l"}}, "invalid type: string \"-l\", expected a sequence"},
        {{{"id", "p1"}, {"args", nullptr}}, "invalid type: null, expected a sequence"},
        {{{"id", "p1"}, {"args", {"-l", 1}}}, "invalid type: integer `1`, expected a string"},
        {{{"id", "p1"}, {"env", nullptr}}, "invalid type: null, expected a map"},
        {{{"id", "p1"}, {"env", {{"A", 1}}}}, "invalid type: integer `1`, expected a string"},
        // Members are read in ascending key order, and the first failure wins.
        {{{"rows", "r"}, {"id", "p1"}, {"cols", "c"}}, "invalid type: string \"c\", expected u16"},
        {{{"rows", 24}, {"cwd", 1}}, "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.err("pty_spawn", {{"options", c.options}}),
                  "invalid args `options` for command `pty_spawn`: " + c.message)
            << c.options.dump();
    }
    // Refused options start nothing.
    EXPECT_EQ(host.ok("pty_count"), 0);
}

// Unknown keys are ignored, and array fields left off take the defaults of 80 columns and 24 rows.
// Sizes of zero become one cell, and the largest width is checked through the array form.
TEST(Dispatcher, SpawnOptionsInObjectAndArrayFormTakeTheDefaults) {
    HostFixture host;
    const std::string shell = interactive_shell();
    struct Case {
        std::string id;
        json options;
        std::string size; // what `stty size` prints: rows, then columns
    };
#ifdef _WIN32
    // A console's width is a signed 16-bit number: a wider one is held at the largest.
    const std::string widest = "3 32767";
#else
    // Here the full u16 width of 65535 columns is kept as given.
    const std::string widest = "3 65535";
#endif
    // The expected text is rows then columns, so the wide case asks for 65535 columns and 3 rows
    // and expects "3 65535".
    const Case cases[] = {
        {"obj", {{"id", "obj"}, {"shell", shell}, {"unknown", json::array({1})}}, "24 80"},
        {"arr", json::array({"arr", shell}), "24 80"},
        {"bare", json::array({"bare"}), "24 80"}, // the default shell
        {"zero", {{"id", "zero"}, {"shell", shell}, {"cols", 0}, {"rows", 0}}, "1 1"},
        {"wide", json::array({"wide", shell, json::array(), nullptr, nullptr, 65535, 3, json::object()}),
         widest},
    };
    // The folder holds the size files of the Windows branch; elsewhere it is unused, hence
    // maybe_unused.
    [[maybe_unused]] const TempDir dir;
    for (const auto& c : cases) {
        // The reply echoes the given id and carries the child's process id as an unsigned number.
        const auto reply = host.ok("pty_spawn", {{"options", c.options}});
        EXPECT_EQ(reply["id"], c.id);
        EXPECT_TRUE(reply["pid"].is_number_unsigned()) << reply.dump();
#ifdef _WIN32
        if (c.id == "bare") {
            continue; // the system's own PowerShell, which takes no steps of ours
        }
        // The console program adds the size to a file: a console one cell wide would draw the
        // text one character a line.
        const std::string file = dir / c.id;
        EXPECT_EQ(host.ok("pty_write", {{"id", c.id}, {"data", "size " + file + enter}}), nullptr);
        // Polled, because the file is written some time after the input is sent.
        EXPECT_TRUE(eventually([&] { return read_bytes(file) == c.size + "\n"; }))
            << c.id << ": " << read_bytes(file);
#else
        // The dot after the size marks its end, so "24 80" cannot match a longer answer such as
        // "24 800".
        EXPECT_EQ(host.ok("pty_write", {{"id", c.id}, {"data", "echo size=$(stty size).\n"}}), nullptr);
        EXPECT_TRUE(host.wait_for_output(c.id, "size=" + c.size + ".")) << c.id << ": " << host.output(c.id);
#endif
    }
    // Every case is still running, one session per distinct id.
    EXPECT_EQ(host.ok("pty_count"), std::size(cases));
}

// Spawning the same id twice replaces the first session. A session whose shell exits on its own
// stays counted until pty_kill removes it and its pid entry.
TEST(Dispatcher, SessionCommandsKeepTheProcessIdsAndCountEndedSessionsUntilKilled) {
    HostFixture host;
    // Reads the pid table from the shared state directly, since no command reports it.
    const auto state = host.host().app().state<tarnwick::host::AppState>();
    ASSERT_NE(state, nullptr);
    // Returns the recorded process id of a pane from a copy of the table, or nullopt when it has
    // no entry.
    const auto pid_of = [&](const std::string& id) -> std::optional<std::uint32_t> {
        const auto pids = state->process_ids.copy();
        const auto found = pids.find(id);
        return found == pids.end() ? std::nullopt : std::optional(found->second);
    };
    const json options = {{"id", "p1"}, {"shell", interactive_shell()}};
    const auto first = host.ok("pty_spawn", {{"options", options}});
    const auto second = host.ok("pty_spawn", {{"options", options}});
    // Different pids show that the second spawn started a new child rather than reusing the first.
    EXPECT_NE(first["pid"], second["pid"]);
    EXPECT_EQ(pid_of("p1"), second["pid"].get<std::uint32_t>()); // the second start's child
    // Both spawns used the same id, so only one session is counted.
    EXPECT_EQ(host.ok("pty_count"), 1);

#ifdef _WIN32
    // The pseudo-console outlives its program: the session ends when it is killed.
    EXPECT_EQ(host.ok("pty_write", {{"id", "p1"}, {"data", std::string("exit 0") + enter}}), nullptr);
    // The child's process disappearing is the sign that the shell has left.
    EXPECT_TRUE(eventually([&] { return process_gone(second["pid"].get<std::uint32_t>()); }));
#else
    EXPECT_EQ(host.ok("pty_write", {{"id", "p1"}, {"data", "exit\n"}}), nullptr);
    EXPECT_TRUE(host.wait_for_exit("p1"));
#endif
    EXPECT_EQ(host.ok("pty_count"), 1); // ended by itself, still in the table
    // Writing to or resizing an unknown id is an error, but killing one answers ok and changes no
    // count.
    EXPECT_EQ(host.err("pty_write", {{"id", "nope"}, {"data", "x"}}), "面板 nope 不存在");
    EXPECT_EQ(host.err("pty_resize", {{"id", "nope"}, {"cols", 80}, {"rows", 24}}), "面板 nope 不存在");

    EXPECT_EQ(host.ok("pty_kill", {{"id", "nope"}}), nullptr);
    EXPECT_EQ(host.ok("pty_count"), 1);
    // Only the kill takes the ended session out of the count and its pid out of the table.
    EXPECT_EQ(host.ok("pty_kill", {{"id", "p1"}}), nullptr);
    EXPECT_EQ(host.ok("pty_count"), 0);
    EXPECT_EQ(pid_of("p1"), std::nullopt);
}

// The console host of Windows reads its input as it comes, so there no write waits for room.
#ifndef _WIN32
TEST(Dispatcher, APasteIntoAProgramThatDoesNotReadIsAnsweredLaterAndHoldsUpNothing) {
    // A paste of at least 1 MiB into a program that never reads cannot all be taken in by the
    // terminal, so its reply is held back. Meanwhile other commands and sessions must keep
    // working.
    HostFixture host;
    // exec replaces the shell with sleep, which never reads its input.
    host.ok("pty_spawn",
            {{"options", {{"id", "stuck"}, {"shell", "/bin/sh"}, {"args", {"-c", "exec sleep 600"}}}}});
    host.ok("pty_spawn", {{"options", {{"id", "other"}, {"shell", "/bin/sh"}}}});
    std::string paste;
    // Repeats one line until the paste reaches 1 << 20 bytes.
    while (paste.size() < (1u << 20)) {
        paste += "a pasted line that nothing reads ......................................\n";
    }
    const std::size_t before = host.replies().size();
    // Handed to the host directly rather than through ok, which needs a reply; the reply count is
    // unchanged right after.
    host.host().handle(json({{"cmd", "pty_write"}, {"args", {{"id", "stuck"}, {"data", paste}}}}).dump());
    EXPECT_EQ(host.replies().size(), before) << "answered once the terminal has taken it all";

    // Meanwhile every other command is answered, and the other shell runs.
    EXPECT_EQ(host.ok("pty_count"), 2);
    EXPECT_EQ(host.ok("pty_write", {{"id", "other"}, {"data", "echo sum=$((40+2))\n"}}), nullptr);
    EXPECT_TRUE(host.wait_for_output("other", "sum=42"));

    // Killing the session ends the wait: the paste is answered with the write's error.
    host.host().handle(json({{"cmd", "pty_kill"}, {"args", {{"id", "stuck"}}}}).dump());
    // Four new replies: pty_count, the write to other, the kill, and the late answer to the paste.
    ASSERT_TRUE(eventually([&] { return host.replies().size() == before + 4; }));
    const auto replies = host.replies();
    // Skips the first two of those, leaving the kill's reply and the paste's in either order.
    std::vector<json> late(replies.begin() + static_cast<std::ptrdiff_t>(before) + 2, replies.end());
    // The kill answers ok with null; once it is removed, the one reply left must be the paste's
    // error.
    const auto killed = std::find(late.begin(), late.end(), json({{"ok", nullptr}}));
    ASSERT_NE(killed, late.end()) << json(late).dump();
    late.erase(killed);
    ASSERT_TRUE(late[0].contains("err")) << late[0].dump();
    // The paste's error carries the write-failure prefix followed by the reason.
    EXPECT_TRUE(late[0]["err"].get<std::string>().starts_with("写入 PTY 失败: ")) << late[0].dump();
}

#endif

// The system would take an address only up to a zero byte: one that holds one names none.
const std::string refused_urls[] = {"https:/",
                                    "file:///etc/passwd",
                                    "",
                                    "ftp://x",
                                    "javascript:alert(1)",
                                    "xhttp://",
                                    std::string("http://a\0b", 10),
                                    std::string("https://x\0", 10)};

// Every refused address, including those with a zero byte after a valid start, is answered with
// the refusal text followed by the address itself.
TEST(Dispatcher, OpenUrlRefusesEverythingButWebAddresses) {
    HostFixture host;
    for (const std::string& url : refused_urls) {
        EXPECT_EQ(host.err("open_url", {{"url", url}}), "仅支持 http/https 链接: " + url) << url;
    }
}

// The opener is found by its name in PATH only on POSIX systems; Windows starts its own rundll32.
#ifndef _WIN32
TEST(Dispatcher, OpenUrlChecksTheSchemeAndHandsTheAddressOnUnchanged) {
    // A fake xdg-open placed first in PATH appends its first argument in brackets to a file, so
    // the test sees exactly what was handed on.
    TempDir tools;
    std::filesystem::create_directory(tools.path() / "bin");
    const std::string opened = tools / "opened";
    write_program(tools / "bin/xdg-open", "#!/bin/sh\nprintf '[%s]\\n' \"$1\" >> '" + opened + "'\n");
    ScopedEnv path("PATH", (tools / "bin") + ":" + std::getenv("PATH"));
    HostFixture host;

    // The scheme check ignores case and leading white space, including the ideographic space
    // U+3000, and accepts a scheme with nothing after it. Each address is passed on as given,
    // spaces and quotes included.
    const std::string accepted[] = {"HTTPS://x", " https://x", "http://",
                                    "\u3000http://example.com/?q=\"1\""};
    for (const auto& url : accepted) {
        EXPECT_EQ(host.ok("open_url", {{"url", url}}), nullptr) << url;
    }
    for (const std::string& url : refused_urls) {
        EXPECT_EQ(host.err("open_url", {{"url", url}}), "仅支持 http/https 链接: " + url) << url;
    }
    // Only the accepted addresses reach the opener.
    std::string recorded;
    // The opener's writes are not tied to the command's reply, so the file is polled until it
    // holds one line per accepted address. Reading up to a zero byte takes the whole file.
    EXPECT_TRUE(eventually([&] {
        std::ifstream file(opened);
        std::getline(file, recorded, '\0');
        return std::count(recorded.begin(), recorded.end(), '\n') == std::ssize(accepted);
    })) << recorded;
    for (const auto& url : accepted) {
        // The brackets show that each address arrived unchanged, leading spaces included.
        EXPECT_NE(recorded.find("[" + url + "]\n"), std::string::npos) << url;
    }
}

TEST(Dispatcher, OpenUrlReportsTheSystemsTextWhenTheOpenerCannotStart) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    HostFixture host;
    // With an empty PATH the opener cannot start, and the error is the system's own text for that
    // failure.
    EXPECT_EQ(host.err("open_url", {{"url", "https://x"}}), "No such file or directory");
}
#endif

// Surrounding white space is trimmed, so a padded folder path is true, but a blank one such as
// spaces with U+3000 is false. Only directories are true, and links are followed.
TEST(Dispatcher, PathExistsIsTrueOnlyForDirectories) {
    TempDir dir;
    std::ofstream(dir / "file") << "x";
    HostFixture host;
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {dir.text(), true},
        {"  " + dir.text() + "\t\n", true},
        {dir / "file", false},
        {dir / "missing", false},
        {"", false},
        {" \u3000 ", false},
        // The system would look a path up only as far as a zero byte.
        {dir.text() + std::string("\0/missing", 9), false},
        {dir.text() + std::string(1, '\0'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.ok("path_exists", {{"path", c.path}}), c.exists) << c.path;
    }
    // If the system will not make a directory link, only the link check is skipped, after every
    // other case has run.
    std::error_code link_error;
    std::filesystem::create_directory_symlink(dir.path(), dir / "link", link_error);
    if (link_error) {
        GTEST_SKIP() << "a link to a folder cannot be made here: " << link_error.message();
    }
    EXPECT_EQ(host.ok("path_exists", {{"path", dir / "link"}}), true) << "a link is followed";
}

// config_path makes the folder but not the file. Loading a missing file gives the defaults without
// recovery, and a save that lacks settings writes nothing. config_reset writes the defaults back
// and answers as a load does.
TEST(Dispatcher, ConfigurationCommandsReadAndWriteTheFileInTheConfigurationFolder) {
    HostFixture host;
    const auto folder = host.config_folder();
    const auto file = folder / "tarnwick.json";
    const std::string file_text = tarnwick::path_text(file);

    EXPECT_EQ(host.ok("config_path"), file_text); // answered before the file exists
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(file));

    const auto loaded = host.ok("config_load");
    EXPECT_EQ(loaded["recovered"], false);
    EXPECT_EQ(loaded["path"], file_text);
    EXPECT_EQ(loaded["config"]["window"], json({{"width", 1180}, {"height", 780}, {"maximized", false}}));

    // With a required key removed, the save fails while its argument is read, before any file
    // work.
    json config = loaded["config"];
    config.erase("settings");
    EXPECT_EQ(host.err("config_save", {{"config", config}}),
              "invalid args `config` for command `config_save`: missing field `settings`");
    EXPECT_FALSE(std::filesystem::exists(file)); // nothing written

    config = loaded["config"];
    // 1300 differs from the default 1180, so reading it back proves the file changed.
    config["window"]["width"] = 1300;
    EXPECT_EQ(host.ok("config_save", {{"config", config}}), file_text);
    EXPECT_EQ(host.ok("config_load")["config"]["window"]["width"], 1300);

    const auto reset = host.ok("config_reset");
    EXPECT_EQ(reset["recovered"], false);
    EXPECT_EQ(reset["backupPath"], nullptr);
    EXPECT_EQ(reset["recoverReason"], nullptr);
    EXPECT_EQ(reset["path"], file_text);
    // The reset answer holds the defaults, equal to the first load of the missing file.
    EXPECT_EQ(reset["config"], loaded["config"]);
    EXPECT_EQ(host.ok("config_load")["config"], loaded["config"]); // the file holds the defaults again
}

// A save that fails reaches the page as the command's error, with the step and the system's
// reason, and never as the saved path; what stands at the path stays as it was. For config_save
// and config_reset alike, whichever step fails.
TEST(Dispatcher, AFailedSaveIsTheCommandsErrorAndLeavesTheFile) {
    HostFixture host;
    const auto folder = host.config_folder();
    const auto file = folder / "tarnwick.json";
    const json saved = host.ok("config_load")["config"];
    json changed = saved;
    changed["window"]["width"] = 1300;
    // The host runs in this process, so its temporary file takes this process's id. Putting a
    // folder at that exact name makes the save's file creation fail.
    const std::string temporary = "tarnwick.json.tmp-" + std::to_string(tarnwick::platform::process_id());
    const struct {
        const char* what;
        std::function<void()> block; // makes the save fail
        std::filesystem::path kept;  // what must stay as the block left it
        std::string error;
    } cases[] = {
        {"a file where the folder belongs",
         [&] {
             // A plain file takes the folder's place, so the folder cannot be made.
             std::filesystem::remove_all(folder);
             write_bytes(folder, "a file, not a folder");
         },
         folder, "创建配置目录失败: " + system_text("Not a directory", windows_error::already_exists)},
        {"a folder where the temporary file belongs",
         [&] { std::filesystem::create_directories(folder / temporary); }, file,
         "创建临时配置文件失败: " + system_text("Is a directory", windows_error::access_denied)},
    };
    // Each case starts from a fresh folder holding a good save, then blocks the save. Both
    // config_save and config_reset must fail with the same text, and the blocked path's bytes must
    // stay the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        ASSERT_EQ(host.ok("config_save", {{"config", saved}}), tarnwick::path_text(file));
        c.block();
        // For the first case this reads the file standing where the folder belongs; for the
        // second, the saved configuration file.
        const std::string before = read_bytes(c.kept);
        EXPECT_EQ(host.call("config_save", {{"config", changed}}), json({{"err", c.error}}));
        EXPECT_EQ(host.call("config_reset"), json({{"err", c.error}}));
        EXPECT_EQ(read_bytes(c.kept), before);
    }
    // Removes the folder left at the temporary name, so the last load reads the good save from the
    // final case.
    std::filesystem::remove(folder / temporary);
    EXPECT_EQ(host.ok("config_load")["config"], saved);
}

// The environment is set before the host is made: the shell variable, an empty PATH so that
// defaultShell falls back to that variable, and on Windows a home variable.
TEST(Dispatcher, SystemInfoNamesThePlatformTheShellTheHomeTheFileAndTheVersion) {
#ifdef _WIN32
    TempDir home;
    ScopedEnv home_var(home_variable, home.text());
    const std::string os = "windows";
    const std::string system_shell = "C:\\Tools\\cmd.exe";
    ScopedEnv shell_var("COMSPEC", system_shell);
#else
    const std::string os = "linux";
    const std::string system_shell = "/bin/sh";
    ScopedEnv shell_var("SHELL", system_shell);
#endif
    TempDir empty;
    ScopedEnv path("PATH", empty.text()); // no PowerShell here
    HostFixture host;
#ifdef _WIN32
    const std::string home_dir = home.text();
#else
    // Off Windows the fixture supplies the home folder it reports.
    const std::string home_dir = host.home_dir().text();
#endif
    EXPECT_EQ(host.ok("system_info"),
              json({{"os", os},
                    {"defaultShell", system_shell},
                    {"homeDir", home_dir},
                    {"configPath", tarnwick::path_text(host.config_folder() / "tarnwick.json")},
                    {"appVersion", "0.1.0"}}));
}

// Candidates found in PATH are listed in the table's order under its display names. Folder a also
// holds bash, yet the expected list for it has only Git Bash and Nushell. A repeated PATH entry
// lists nothing twice. With nothing found, the shell variable's program is listed by file name,
// and without that variable a fixed fallback is listed.
TEST(Dispatcher, ListShellsFollowsTheCandidateTableAndFallsBackToTheDefaultShell) {
    TempDir dirs;
    for (const char* dir : {"a", "b", "empty"}) {
        std::filesystem::create_directory(dirs / dir);
    }
    for (const char* program : {"a/nu", "a/bash", "a/git-bash", "b/bash"}) {
        // A script holding only a shebang line is enough to be found.
        write_program(dirs / program_file_name(program), "#!/bin/sh\n");
    }
    const auto found = [&](const char* program) { return dirs / program_file_name(program); };
#ifdef _WIN32
    const char* shell_variable = "COMSPEC";
    const std::string other_shell = "C:\\Tools\\zsh-5.exe";
    const json fallback = json::array({{{"name", "cmd.exe"}, {"path", "cmd.exe"}}});
#else
    const char* shell_variable = "SHELL";
    const std::string other_shell = "/opt/tools/zsh-5";
    const json fallback = json::array({{{"name", "sh"}, {"path", "/bin/sh"}}});
#endif
    struct Case {
        std::string path;
        std::optional<std::string> shell;
        json shells;
    };
    // The listed name for the other shell is its file name, zsh-5 or zsh-5.exe.
    const std::string other_name = tarnwick::path_text(tarnwick::path_from_text(other_shell).filename());
    const Case cases[] = {
        {dirs / "a", other_shell,
         json::array({{{"name", "Git Bash"}, {"path", found("a/git-bash")}},
                      {{"name", "Nushell"}, {"path", found("a/nu")}}})},
        {dirs / "b", other_shell, json::array({{{"name", "bash"}, {"path", found("b/bash")}}})},
        {path_list({dirs / "b", dirs / "b"}), other_shell,
         json::array({{{"name", "bash"}, {"path", found("b/bash")}}})},
        {dirs / "empty", other_shell, json::array({{{"name", other_name}, {"path", other_shell}}})},
        {dirs / "empty", std::nullopt, fallback},
    };
    for (const auto& c : cases) {
        ScopedEnv path("PATH", c.path);
        ScopedEnv shell(shell_variable, c.shell);
        // A new host for each case, made after PATH and the shell variable are set.
        HostFixture host;
        EXPECT_EQ(host.ok("list_shells"), c.shells) << c.path;
    }
}

// An id holding a quote, a backslash, U+2028 and U+2029 must come back unchanged. No written line
// may hold a raw separator, even when the shell's output holds one.
TEST(Dispatcher, RepliesAndEventsStayJsonWithQuotesBackslashesSeparatorsAndInvalidUtf8) {
    HostFixture host; // every line it writes is parsed as JSON by the fixture
    const std::string id = "q\"b\\ \u2028 \u2029 end";
    const auto reply = host.ok("pty_spawn", {{"options", {{"id", id}, {"shell", interactive_shell()}}}});
    EXPECT_EQ(reply["id"], id);
#ifdef _WIN32
    // The pseudo-console writes only UTF-8, so there the output holds the separator alone.
    EXPECT_EQ(host.ok("pty_write", {{"id", id}, {"data", std::string("print A\u2028Z") + enter}}), nullptr);
    EXPECT_TRUE(host.wait_for_output(id, "A\xE2\x80\xA8Z"));
#else
    // printf's octal escapes give byte 0xFF, which is not valid UTF-8, then the three bytes of
    // U+2028.
    EXPECT_EQ(host.ok("pty_write", {{"id", id}, {"data", "printf 'A\\377\\342\\200\\250Z\\n'\n"}}), nullptr);
    EXPECT_TRUE(host.wait_for_output(id, "A\xFF\xE2\x80\xA8Z"));
#endif
    // The output matches once it is parsed, but each raw line may hold the separator only in
    // escaped form.
    for (const auto& line : host.lines()) {
        EXPECT_EQ(line.find("\xE2\x80\xA8"), std::string::npos) << "raw separator in " << line;
    }
    EXPECT_EQ(host.ok("pty_kill", {{"id", id}}), nullptr);
    EXPECT_TRUE(host.wait_for_exit(id));
    // After the kill the id is gone, so a write gets the unknown-pane error with the id as given.
    EXPECT_EQ(host.err("pty_write", {{"id", id}, {"data", "x"}}), "面板 " + id + " 不存在");
}

} // namespace
