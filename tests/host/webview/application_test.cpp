/*
 * Checks that a failing setup hook makes the application print the hook's error, end its loop with
 * status 1 and still close its window in the ordinary way.
 */
#include "webview/application.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tarnwick::webview;

TEST(Application, ASetupHookThatFailsSaysWhyAndEndsTheLoopWithStatusOne) {
    std::vector<WindowEvent> events;
    AppBuilder builder;
    // The hook only returns an error, so any output or window event comes from how run() handles
    // it.
    builder.set_setup_hook(
        [](App&) -> tarnwick::Result<void> { return tarnwick::make_error("no state to keep"); });
    builder.add_window_listener([&](App&, Window&, WindowEvent event) { events.push_back(event); });
    auto application = std::move(builder).build(build_app_context(generated_context()));
    ASSERT_TRUE(application) << application.error();

    ::testing::internal::CaptureStderr();
    // Standard error is captured around run() so the message can be searched for.
    const int status = application->run();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("error in the setup hook: no state to keep\n"), std::string::npos) << said;
    // The window was closed the ordinary way: its listeners were told.
    EXPECT_EQ(events, std::vector{WindowEvent::Destroyed});
}

} // namespace
