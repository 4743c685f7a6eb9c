// The parts of the web-view layer that need no display: text made safe for the page, the policy and
// permission checks, the bridge's messages and replies, the event queue, invocations and the rule
// for reloading a page whose process ended.
#include "webview/bridge.hpp"
#include "webview/event_queue.hpp"
#include "webview/invocation.hpp"
#include "webview/page_restarts.hpp"
#include "webview/page_text.hpp"
#include "webview/policy.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

using namespace tarnwick::webview;

TEST(PageText, IllFormedUtf8BecomesReplacementCharactersAndSeparatorsAreEscaped) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"工作区", "工作区"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC0\xAF", fffd + fffd},            // overlong form of '/'
        {"\xED\xA0\x80", fffd + fffd + fffd}, // a surrogate
        {"\xE6\x97", fffd},                   // cut short: one maximal subpart
        {"\xE6\x97x", fffd + "x"},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"x\xE2\x80\xA8y\xE2\x80\xA9z", "x\\u2028y\\u2029z"},
        {std::string(40, 'a') + "\x80", std::string(40, 'a') + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_json(c.in), c.out) << c.in;
        std::string appended = "[";
        append_page_json(appended, c.in);
        EXPECT_EQ(appended, "[" + c.out) << c.in;
    }
}

TEST(PageText, RepairedJsonStillParsesToTheSameStructure) {
    const std::string json = "{\"id\":\"p\\\"1\\\\\",\"cwd\":\"/tmp/\xFF\xE2\x80\xA8x\"}";
    const auto parsed = nlohmann::json::parse(page_json(json));
    EXPECT_EQ(parsed["id"], "p\"1\\");
    EXPECT_EQ(parsed["cwd"], "/tmp/\xEF\xBF\xBD\xE2\x80\xA8x");
}

constexpr std::string_view main_window[] = {"main"};
constexpr std::string_view allowed[] = {"event.listen", "clipboard.readText", "opener.open"};
constexpr std::string_view homepages[] = {"https://maker.example", "https://maker.example/"};
constexpr std::string_view denied[] = {"https://maker.example/"};
constexpr UrlScope scopes[] = {{"opener.open", homepages, {}}};
// One capability granting three operations in the main window, with opener.open limited to the
// homepage with and without its slash.
constexpr Capability capabilities[] = {{"main window", "app", main_window, allowed, scopes}};

TEST(Permissions, OnlyListedOperationsOfTheAppsOwnPageInTheNamedWindow) {
    struct Case {
        std::string_view window;
        bool from_app;
        std::string_view operation;
        bool permitted;
    };
    // Operation names match exactly and case-sensitively; another window, or a page not from the
    // app, is refused even for a listed operation.
    const Case cases[] = {
        {"main", true, "clipboard.readText", true},   {"main", true, "clipboard.writeText", false},
        {"main", true, "clipboard.readtext", false},  {"other", true, "clipboard.readText", false},
        {"main", false, "clipboard.readText", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(permitted(capabilities, c.window, c.from_app, c.operation), c.permitted)
            << c.window << " " << c.from_app << " " << c.operation;
    }
}

TEST(Permissions, ScopeAdmitsExactlyTheListedAddresses) {
    for (const std::string_view url : homepages) {
        EXPECT_TRUE(scope_admits(capabilities, "main", true, "opener.open", url)) << url;
    }
    // Addresses match as whole strings: no prefix, extra path, case folding or trimming admits
    // them.
    for (const std::string_view url :
         {"https://maker.example//", "https://maker.example/x", "HTTPS://maker.example",
          "https://maker.example.evil", " https://maker.example", ""}) {
        EXPECT_FALSE(scope_admits(capabilities, "main", true, "opener.open", url)) << url;
    }
    EXPECT_FALSE(scope_admits(capabilities, "main", false, "opener.open", homepages[0]));
    // An operation that has no scope admits no address, even though it is permitted.
    EXPECT_FALSE(scope_admits(capabilities, "main", true, "clipboard.readText", homepages[0])); // no scope

    static constexpr UrlScope denying[] = {{"opener.open", homepages, denied}};
    static constexpr Capability with_deny[] = {{"", "app", main_window, allowed, denying}};
    EXPECT_TRUE(scope_admits(with_deny, "main", true, "opener.open", homepages[0]));
    // The deny list wins over the allow list for the same address, while the other allowed address
    // still passes.
    EXPECT_FALSE(scope_admits(with_deny, "main", true, "opener.open", homepages[1]));
}

TEST(Policy, ClosedByTheBridgeOriginThenScriptsAdmittedByHash) {
    constexpr std::string_view hashes[] = {"'sha256-a'", "'sha256-b'"};
    // connect-src gains the bridge origin, and a script-src is appended with 'self' followed by
    // the hashes in the order given.
    EXPECT_EQ(compose_policy("default-src 'self'; connect-src 'self' ipc:", "tarnwick://app", hashes),
              "default-src 'self'; connect-src 'self' ipc: tarnwick://app; script-src 'self' 'sha256-a' "
              "'sha256-b'");
}

TEST(Bridge, MessagesAreReadStrictlyAndArgsDefaultToAnObject) {
    nlohmann::json args;
    auto call = parse_bridge_call(R"({"cmd":"pty_count","key":"k","args":{"a":1}})", args);
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->command, "pty_count");
    EXPECT_EQ(call->key, "k");
    EXPECT_EQ(args, nlohmann::json({{"a", 1}}));

    // Args that are not an object are replaced by an empty object rather than failing the call.
    ASSERT_TRUE(parse_bridge_call(R"({"cmd":"x","key":"k","args":[1]})", args).ok());
    EXPECT_EQ(args, nlohmann::json::object());

    // Empty or non-JSON text, a non-object, a missing key, a non-string cmd, a null key and
    // truncated JSON all give the same error text.
    for (const char* bad : {"", "not json", "[]", R"({"cmd":"x"})", R"({"cmd":1,"key":"k"})",
                            R"({"cmd":"x","key":null})", R"({"cmd":"x","key":"k")"}) {
        EXPECT_EQ(parse_bridge_call(bad, args).error(), "malformed bridge message") << bad;
    }
}

TEST(Bridge, RepliesAreEnvelopesThatParseEvenAroundAwkwardText) {
    // reply_ok embeds its argument as JSON text under "ok", while reply_err takes plain text and
    // encodes it as a JSON string under "err".
    EXPECT_EQ(reply_ok("null"), R"({"ok":null})");
    // A bad byte inside the embedded JSON becomes U+FFFD, so the envelope still parses.
    const auto ok = nlohmann::json::parse(reply_ok("{\"cwd\":\"/a\xFF\"}"));
    EXPECT_EQ(ok["ok"]["cwd"], "/a\xEF\xBF\xBD");
    const auto err = nlohmann::json::parse(reply_err("面板 \"p\\1\" 不存在\n\xE2\x80\xA8"));
    EXPECT_EQ(err["err"], "面板 \"p\\1\" 不存在\n\xE2\x80\xA8");
}

TEST(Bridge, DeliveryScriptCarriesOnlyListenedEventsInOrder) {
    const QueuedEvent events[] = {{"pty:output", R"({"id":"a","data":"AA=="})"},
                                  {"other", "1"},
                                  {"pty:exit", R"({"id":"a","code":null})"},
                                  {"pty:output", "{\"id\":\"\xE2\x80\xA8\"}"}};
    const auto listening = [](const std::string& name) { return name.starts_with("pty:"); };
    // The unlistened "other" event is dropped, the rest keep their order, payloads are embedded as
    // JSON values rather than strings, and the separator is escaped.
    EXPECT_EQ(delivery_script(events, listening),
              "window.__tarnwickBridge.deliver([[\"pty:output\",{\"id\":\"a\",\"data\":\"AA==\"}],"
              "[\"pty:exit\",{\"id\":\"a\",\"code\":null}],[\"pty:output\",{\"id\":\"\\u2028\"}]])");
    // When no event is listened to, the script is empty rather than a call with an empty list.
    EXPECT_EQ(delivery_script(events, [](const std::string&) { return false; }), "");
}

TEST(Bridge, ScriptWrapsTheBridgeSourceAndCallsItWithTheKey) {
    const std::string key = new_invoke_key();
    // 32 lowercase hex characters; a second call gives a different key.
    EXPECT_EQ(key.size(), 32U);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(new_invoke_key(), key);
    const std::string script = bridge_script(key);
    EXPECT_TRUE(script.starts_with("("));
    // The script is a parenthesised function expression called with the key and "tarnwick".
    EXPECT_TRUE(script.ends_with(")(\"" + key + "\",\"tarnwick\");"));
    EXPECT_NE(script.find("__tarnwickBridge"), std::string::npos);
}

// Four threads each push 2000 events while this thread takes batches; the wake callback counts how
// often the queue signalled.
TEST(EventQueue, KeepsEachThreadsOrderAndWakesOncePerEmptyToFullStep) {
    std::atomic<int> wakes = 0;
    EventQueue queue([&] { ++wakes; });
    constexpr int threads = 4;
    constexpr int per_thread = 2000;
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t) {
        pushers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                ASSERT_TRUE(queue.push("e", std::to_string(t) + ":" + std::to_string(i)));
            }
        });
    }
    std::vector<QueuedEvent> taken;
    int takes = 0;
    // take may return an empty batch, so this loops until all 8000 events are collected.
    while (taken.size() < threads * per_thread) {
        auto batch = queue.take();
        takes += batch.empty() ? 0 : 1;
        std::move(batch.begin(), batch.end(), std::back_inserter(taken));
    }
    for (auto& pusher : pushers) {
        pusher.join();
    }
    int next[threads] = {};
    for (const auto& event : taken) {
        const auto colon = event.payload_json.find(':');
        const int t = std::stoi(event.payload_json.substr(0, colon));
        // Each thread's indices must appear as 0, 1, 2 … with no gap, whatever the interleaving
        // between threads.
        EXPECT_EQ(std::stoi(event.payload_json.substr(colon + 1)), next[t]++);
    }
    EXPECT_GE(wakes.load(), 1);
    // A wake that comes only when the queue goes from empty to non-empty is followed by a draining
    // take, so wakes cannot exceed the non-empty takes by more than one.
    EXPECT_LE(wakes.load(), takes + 1);

    queue.close();
    // After close, push refuses and take returns nothing.
    EXPECT_FALSE(queue.push("e", "late"));
    EXPECT_TRUE(queue.take().empty());
}

/// Records the answers an invocation gives.
struct Answers {
    std::vector<std::string> resolved;
    std::vector<std::string> rejected;
};

class RecordingResponder final : public Responder {
  public:
    explicit RecordingResponder(Answers& answers) : answers_(answers) {}
    void resolve(std::string reply_json) override { answers_.resolved.push_back(std::move(reply_json)); }
    void reject(std::string message) override { answers_.rejected.push_back(std::move(message)); }

  private:
    Answers& answers_;
};

// Event target that accepts and discards every event.
struct NoEvents final : EventTarget {
    tarnwick::Result<void> send(std::string_view, std::string) override { return {}; }
};

// Builds an Invocation over a fresh App with default product info, whose responder records into
// answers.
Invocation make_invocation(Answers& answers, std::string command, nlohmann::json args) {
    auto app = std::make_shared<App>(tarnwick::webview::ProductInfo{}, std::make_shared<NoEvents>());
    return Invocation(std::move(command), std::move(args), app,
                      std::make_unique<RecordingResponder>(answers));
}

TEST(Invocation, AnswersOnceAndRejectsWhenDroppedUnanswered) {
    Answers answers;
    {
        Invocation call = make_invocation(answers, "a", nlohmann::json::object());
        call.resolve("1");
        // Only the first answer counts; the later resolve and reject are ignored.
        call.resolve("2");
        call.reject("late");
        EXPECT_TRUE(call.answered());
    }
    EXPECT_EQ(answers.resolved, std::vector<std::string>{"1"});
    EXPECT_TRUE(answers.rejected.empty());
    { Invocation dropped = make_invocation(answers, "b", nlohmann::json::object()); }
    EXPECT_EQ(answers.rejected, std::vector<std::string>{"command b ended without an answer"});
}

TEST(Invocation, ReadArgWrapsMissingAndMisshapenArgumentsInTheWebViewTexts) {
    Answers answers;
    const Invocation call = make_invocation(answers, "open_url", {{"url", 5}, {"path", "/x"}});
    EXPECT_EQ(read_arg(call, "path", string_value).value(), "/x");
    EXPECT_EQ(read_arg(call, "url", string_value).error(),
              "invalid args `url` for command `open_url`: expected a string");
    // Key lookup is case-sensitive; a missing key and a key of the wrong type give different
    // texts.
    EXPECT_EQ(read_arg(call, "URL", string_value).error(), "command open_url missing required key URL");
    EXPECT_EQ(read_state<Answers>(call).error(), "state not managed for command open_url");
    // State is managed through the app reached from a const invocation, and read_state then finds
    // it by type.
    call.app().manage(std::make_shared<Answers>());
    EXPECT_TRUE(read_state<Answers>(call).ok());
}

// The window is the last thirty seconds. In the third case, at 31000 the end at 0 is over 30 s
// old, so only two ends count and the restart is allowed. At 32000 the ends at 10000, 31000 and
// 32000 make three, so it gives up.
TEST(PageRestarts, TheThirdEndWithinThirtySecondsGivesUp) {
    struct Case {
        std::vector<int> ends_ms; // when the page's process ended, from the first end
        std::vector<bool> allowed;
    };
    const Case cases[] = {
        {{0, 1000, 2000}, {true, true, false}},
        {{0, 29000, 29999}, {true, true, false}},
        {{0, 10000, 31000, 32000}, {true, true, true, false}}, // the first end has been forgotten
        {{0, 30000, 60000, 90000}, {true, true, true, true}},  // one every 30 s goes on for ever
    };
    for (const auto& c : cases) {
        PageRestarts restarts;
        const auto start = PageRestarts::Clock::now();
        std::vector<bool> answers;
        for (const int at : c.ends_ms) {
            answers.push_back(restarts.allow(start + std::chrono::milliseconds(at)));
        }
        EXPECT_EQ(answers, c.allowed) << ::testing::PrintToString(c.ends_ms);
    }
}

} // namespace
