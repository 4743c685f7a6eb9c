/*
 * Gives the page a native file picker (dialog.open) and shows its alert and confirm boxes as GTK
 * message boxes. run reads the options, opens a modal native chooser, and keeps the invocation
 * with it in a PendingPicker until the response handler answers. attach connects each window's
 * script-dialog signal, whose handler shows a box and closes the engine's dialog when the box
 * answers.
 */
#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "common/text.hpp"
#include "webview/plugins.hpp"
#include "webview/web_window.hpp"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

namespace tarnwick::webview {
namespace {

constexpr std::string_view operations[] = {"open"};

struct OpenRequest {
    bool directory = false;
    bool multiple = false;
    std::string default_path;
    std::string title;
};

/// Reads `options` ({directory, multiple, defaultPath, title}, every member optional).
Result<OpenRequest> read_open_request(const nlohmann::json& options) {
    if (!options.is_object()) {
        return make_error(messages::expected_dialog_options);
    }
    OpenRequest request;
    for (const auto& [key, value] : options.items()) {
        // Null members count as absent and unknown keys are ignored, so
        // {"directory":true,"title":null,"x":1} gives a folder picker with the default title.
        if (value.is_null()) {
            continue;
        }
        if (key == "directory" || key == "multiple") {
            if (!value.is_boolean()) {
                return make_error(messages::dialog_option_not_boolean(key));
            }
            (key == "directory" ? request.directory : request.multiple) = value.get<bool>();
        } else if (key == "defaultPath" || key == "title") {
            if (!value.is_string()) {
                return make_error(messages::dialog_option_not_string(key));
            }
            (key == "title" ? request.title : request.default_path) = value.get<std::string>();
        }
    }
    return request;
}

std::string chosen_paths(GtkFileChooser* chooser, bool multiple) {
    if (!multiple) {
        // Null when no file is chosen; a file name is converted to UTF-8 lossily.
        const GMemPtr<char> file(gtk_file_chooser_get_filename(chooser));
        return file ? json_string(to_utf8_lossy(file.get())) : "null";
    }
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    std::string reply = "[";
    for (GSList* item = files; item != nullptr; item = item->next) {
        // More than the opening bracket means an entry came before, so two files give ["/a","/b"]
        // and none gives [].
        if (reply.size() > 1) {
            reply += ',';
        }
        append_json_string(reply, to_utf8_lossy(static_cast<const char*>(item->data)));
    }
    g_slist_free_full(files, g_free);
    return reply + "]";
}

/// A picker on screen and the call it answers.
struct PendingPicker {
    Invocation invocation;
    // The reference from gtk_file_chooser_native_new, released in on_picker_response.
    GtkFileChooserNative* chooser;
    bool multiple;
};

void on_picker_response(GtkNativeDialog*, gint response, gpointer data) {
    // Takes back the PendingPicker, which is freed when this handler returns. Every response other
    // than accept, closing included, resolves null.
    const auto pending = take_back<PendingPicker>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->chooser);
    pending->invocation.resolve(response == GTK_RESPONSE_ACCEPT ? chosen_paths(chooser, pending->multiple)
                                                                : "null");
    // Drops the chooser's reference only after its file names were read above.
    g_object_unref(pending->chooser);
}

void on_message_box_response(GtkDialog* box, gint response, gpointer data) {
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    // Only a confirm records the choice: OK is true, and Cancel or closing the box is false.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    }
    webkit_script_dialog_close(dialog);
    // Closing finishes the engine's dialog, and the unref balances the reference taken when the
    // box was shown.
    webkit_script_dialog_unref(dialog);
    gtk_widget_destroy(GTK_WIDGET(box));
}

/// The page's alert and confirm boxes as native message boxes; the engine keeps every other kind.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    // Returning FALSE leaves other dialog kinds, and windows without the dialog.message
    // permission, to the engine's own dialog.
    if ((type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) ||
        !window.permits("dialog.message")) {
        return FALSE;
    }
    const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
    GtkWidget* box = gtk_message_dialog_new(
        window.gtk_window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
        webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(window.gtk_window()));
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK); // Enter confirms, as in a browser
    // The engine's dialog must outlive this handler until the box answers, so it is kept
    // referenced.
    webkit_script_dialog_ref(dialog);
    g_signal_connect(box, "response", G_CALLBACK(on_message_box_response), dialog);
    gtk_widget_show(box);
    return TRUE;
}

class DialogPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "dialog"; }
    std::span<const std::string_view> operations() const override { return webview::operations; }

    void attach(WebWindow& window) override {
        // The window is the handler's data; it is read on each script dialog to check permission
        // and to parent the box.
        g_signal_connect(window.web_view(), "script-dialog", G_CALLBACK(on_script_dialog), &window);
    }

    // The operation is ignored because open is the only one listed.
    void run(std::string_view, Invocation invocation, WebWindow& window) override {
        auto request = read_arg(invocation, "options", read_open_request);
        if (!request) {
            invocation.reject(std::move(request).error());
            return;
        }
        // An empty title leaves GTK's default title. directory picks folders instead of files, and
        // null labels keep the default buttons.
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            request->title.empty() ? nullptr : request->title.c_str(), window.gtk_window(),
            request->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
            nullptr, nullptr);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request->multiple);
        if (!request->default_path.empty()) {
            const char* path = request->default_path.c_str();
            // A directory default opens in that folder; any other path is preselected as the file
            // name.
            if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), path);
            } else {
                gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), path);
            }
        }
        gpointer pending = hand_over(std::make_unique<PendingPicker>(
            PendingPicker{std::move(invocation), chooser, request->multiple}));
        g_signal_connect(chooser, "response", G_CALLBACK(on_picker_response), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }
};

} // namespace

std::unique_ptr<Plugin> dialog_plugin() {
    return std::make_unique<DialogPlugin>();
}

} // namespace tarnwick::webview
