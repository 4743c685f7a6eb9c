/*
 * Keeps the product identity and the event target, and tracks open windows in a list by pointer,
 * found by label; the windows themselves are not owned here.
 */
#include "webview/app.hpp"

#include <algorithm>

namespace tarnwick::webview {

App::App(const ProductInfo& product, std::shared_ptr<EventTarget> events)
    : product_(product), events_(std::move(events)) {}

Window* App::window(std::string_view label) const {
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [&](const Window* w) { return w->label() == label; });
    return found == windows_.end() ? nullptr : *found;
}

void App::add_window(Window* window) {
    windows_.push_back(window);
}

void App::remove_window(const Window* window) {
    std::erase(windows_, window);
}

} // namespace tarnwick::webview
