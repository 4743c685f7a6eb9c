/*
 * Answers three policy questions from the generated capabilities: the header text, whether an
 * operation is allowed, and whether a scoped value is admitted. A capability applies to a window
 * when the window's label is listed and, for origin "app", when the page is the application's own;
 * other origins don't look at from_app.
 */
#include "webview/policy.hpp"

#include <algorithm>

namespace tarnwick::webview {
namespace {

bool applies(const Capability& capability, std::string_view window, bool from_app) {
    if (capability.origin == "app" && !from_app) {
        return false;
    }
    return std::ranges::find(capability.windows, window) != capability.windows.end();
}

} // namespace

std::string compose_policy(std::string_view csp, std::string_view bridge_origin,
                           std::span<const std::string_view> script_hashes) {
    // The bridge origin joins the last directive of csp. For example, csp "connect-src 'self'"
    // with origin "b:" and hashes h1, h2 gives "connect-src 'self' b:; script-src 'self' h1 h2".
    std::string policy(csp);
    policy += ' ';
    policy += bridge_origin;
    policy += "; script-src 'self'";
    for (const std::string_view hash : script_hashes) {
        policy += ' ';
        policy += hash;
    }
    return policy;
}

bool permitted(std::span<const Capability> capabilities, std::string_view window, bool from_app,
               std::string_view operation) {
    return std::ranges::any_of(capabilities, [&](const Capability& capability) {
        return applies(capability, window, from_app) &&
               std::ranges::find(capability.allow, operation) != capability.allow.end();
    });
}

bool scope_admits(std::span<const Capability> capabilities, std::string_view window, bool from_app,
                  std::string_view operation, std::string_view value) {
    bool allowed = false;
    for (const Capability& capability : capabilities) {
        if (!applies(capability, window, from_app)) {
            continue;
        }
        for (const UrlScope& scope : capability.scopes) {
            if (scope.operation != operation) {
                continue;
            }
            if (std::ranges::find(scope.deny, value) != scope.deny.end()) {
                // A deny match in any capability that applies wins at once, even over an allow
                // already found in an earlier one.
                return false;
            }
            allowed = allowed || std::ranges::find(scope.allow, value) != scope.allow.end();
        }
    }
    return allowed;
}

} // namespace tarnwick::webview
