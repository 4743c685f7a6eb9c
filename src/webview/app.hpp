#pragma once
// The application handle that commands, hooks and listeners are given: managed state by type, the
// windows by label, events to the page, and the product's identity.

#include "common/result.hpp"
#include "webview/generated_context.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tarnwick::webview {

/// A top-level window of the application, as the program may change it.
class Window {
  public:
    virtual ~Window() = default;
    virtual std::string_view label() const = 0;
    /// Sets the client area to this logical size (the display's scale factor is applied).
    virtual Result<void> set_size(double width, double height) = 0;
    virtual Result<void> maximize() = 0;
};

/// What happened to a window, as window listeners are told.
enum class WindowEvent {
    CloseRequested,
    Destroyed, // the window no longer exists
    /// The process that ran the window's page has ended (it crashed or was killed): the page and
    /// everything it held are gone. Unless it keeps happening, the page is then loaded afresh.
    PageTerminated,
};

/// Where events for the page go. `send` may be called from any thread; events sent from one thread
/// arrive in the order sent. It fails once nothing can receive them any more.
class EventTarget {
  public:
    virtual ~EventTarget() = default;
    virtual Result<void> send(std::string_view event, std::string payload_json) = 0;
};

/// The application as its commands see it. Shared: threads that emit events may keep a reference.
class App {
  public:
    App(const ProductInfo& product, std::shared_ptr<EventTarget> events);

    const ProductInfo& product() const { return product_; }

    /// Keeps `value` as the managed state of type T for the life of the application; a second
    /// registration of the same type is ignored.
    template <class T>
    void manage(std::shared_ptr<T> value) {
        std::scoped_lock lock(state_mutex_);
        state_.try_emplace(std::type_index(typeid(T)), std::move(value));
    }

    /// The managed state of type T, or null when none is registered.
    template <class T>
    std::shared_ptr<T> state() const {
        std::scoped_lock lock(state_mutex_);
        const auto found = state_.find(std::type_index(typeid(T)));
        return found == state_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }

    /// The window with this label, or null. Main thread only.
    Window* window(std::string_view label) const;
    void add_window(Window* window);
    void remove_window(const Window* window);

    /// Sends an event to every window's page; any thread.
    Result<void> emit(std::string_view event, std::string payload_json) const {
        return events_->send(event, std::move(payload_json));
    }
    const std::shared_ptr<EventTarget>& events() const { return events_; }

  private:
    ProductInfo product_;
    std::shared_ptr<EventTarget> events_;
    mutable std::mutex state_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
    std::vector<Window*> windows_;
};

} // namespace tarnwick::webview
