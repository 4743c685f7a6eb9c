/*
 * Gives the page clipboard.readText and clipboard.writeText. Writing answers at once; reading
 * hands the invocation to GTK's asynchronous text request and answers from its callback.
 */
#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "common/text.hpp"
#include "webview/plugins.hpp"

#include <gtk/gtk.h>

namespace tarnwick::webview {
namespace {

constexpr std::string_view operations[] = {"readText", "writeText"};

class ClipboardPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "clipboard"; }
    std::span<const std::string_view> operations() const override { return webview::operations; }

    void run(std::string_view operation, Invocation invocation, WebWindow&) override {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (operation == "writeText") {
            auto text = read_arg(invocation, "text", string_value);
            if (!text) {
                invocation.reject(std::move(text).error());
                return;
            }
            gtk_clipboard_set_text(clipboard, text->data(), static_cast<gint>(text->size()));
            invocation.resolve("null");
            return;
        }
        // Any operation besides writeText reads, and the router passes only listed operations. The
        // invocation moves to the heap because it must outlive this call until GTK answers.
        gpointer pending = hand_over(std::make_unique<Invocation>(std::move(invocation)));
        gtk_clipboard_request_text(
            clipboard,
            [](GtkClipboard*, const gchar* text, gpointer data) {
                const auto answer = take_back<Invocation>(data);
                // Null when the clipboard holds no text. Text that is not valid UTF-8 is converted
                // lossily before it is sent as a JSON string.
                if (text == nullptr) {
                    answer->reject(messages::clipboard_without_text);
                    return;
                }
                answer->resolve(json_string(to_utf8_lossy(text)));
            },
            pending);
    }
};

} // namespace

std::unique_ptr<Plugin> clipboard_plugin() {
    return std::make_unique<ClipboardPlugin>();
}

} // namespace tarnwick::webview
