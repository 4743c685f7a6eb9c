/*
 * Serves the application's scheme from the embedded assets. register_asset_scheme hooks serve into
 * the web context with the AppContext as user data. serve maps the request path to an asset key
 * and decodes the asset, and finish wraps every answer, found or not, in an in-memory response
 * with the context's security policy. Each request is answered inside the scheme callback itself.
 */
#include "webview/asset_scheme.hpp"

#include "webview/application.hpp"
#include "webview/assets.hpp"
#include "webview/web_window.hpp"

#include <libsoup/soup.h>
#include <string>

namespace tarnwick::webview {
namespace {

void finish(WebKitURISchemeRequest* request, const AppContext& context, int status, const char* reason,
            std::string_view mime, std::string body) {
    // Taken before body is moved away on the next line.
    const auto size = static_cast<gint64>(body.size());
    auto held = std::make_unique<std::string>(std::move(body));
    // Pointer and length are read first because held is moved into hand_over among the same call's
    // arguments, and C++ leaves their order of evaluation unspecified.
    const char* data = held->data();
    const std::size_t length = held->size();
    // The GBytes uses the string's buffer as it is, and release_owned gets the handed-over string
    // when the last reference goes.
    GBytes* bytes =
        g_bytes_new_with_free_func(data, length, release_owned<std::string>, hand_over(std::move(held)));
    const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    // The memory stream holds its own reference to the bytes, so this one can be dropped.
    g_bytes_unref(bytes);

    const auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
    const std::string content_type(mime);
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // Given headers of our own, the engine derives no Content-Type from the response, so it is
    // among them too (stylesheets are refused without it).
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", context.policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& context = *static_cast<const AppContext*>(data);
    if (!is_app_uri(webkit_uri_scheme_request_get_uri(request))) {
        finish(request, context, 404, "Not Found", "text/plain; charset=utf-8", "not found");
        return;
    }
    std::string key = webkit_uri_scheme_request_get_path(request);
    // An empty path or the root maps to the entry page, so "/" is served as "/index.html".
    if (key.empty() || key == "/") {
        key = "/index.html";
    }
    const EmbeddedAsset* asset = find_asset(*context.generated, key);
    // A missing asset and one that fails to decode both end as 404.
    std::optional<std::string> plain = asset != nullptr ? decode_asset(*asset) : std::nullopt;
    if (!plain) {
        finish(request, context, 404, "Not Found", "text/plain; charset=utf-8", "not found");
        return;
    }
    finish(request, context, 200, "OK", asset->mime, std::move(*plain));
}

} // namespace

void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context) {
    const std::string scheme(app_scheme);
    // The context pointer is the user data, with no destroy notify; serve only reads it through a
    // const reference.
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve,
                                           const_cast<AppContext*>(&context), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace tarnwick::webview
