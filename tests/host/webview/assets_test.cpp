/*
 * Checks the generated table of embedded web assets and the context built with it. Each asset must
 * decode back to its recorded size and SHA-256, and the keys and roles must be the expected set.
 * The policy's script hashes must match the decoded scripts. The policy text, product identity,
 * window and opener scope must be as recorded. sha256_base64 recomputes the digest in the form the
 * table stores, so each check compares against bytes decoded at test time rather than only against
 * recorded values.
 */
#include "webview/assets.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using tarnwick::webview::generated_context;

// Returns the base64 text of a buffer's SHA-256 digest, the form used both by asset.sha256 and by
// the policy's 'sha256-…' tokens; the 32 digest bytes encode to 44 characters.
std::string sha256_base64(const std::string& bytes) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                      static_cast<gssize>(bytes.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    // length goes in as the buffer's capacity and comes back as the digest's size;
    // g_checksum_get_digest needs a capacity of at least the digest length.
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* text = g_base64_encode(digest, length);
    std::string result = text;
    g_free(text);
    return result;
}

TEST(EmbeddedAssets, EveryAssetDecodesToItsRecordedLengthAndDigest) {
    const auto& context = generated_context();
    ASSERT_EQ(context.assets.size(), 8U);
    for (const auto& asset : context.assets) {
        SCOPED_TRACE(std::string(asset.key));
        const auto plain = tarnwick::webview::decode_asset(asset);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(plain->size(), asset.plain_size);
        EXPECT_EQ(sha256_base64(*plain), asset.sha256);
        // Compressed bytes may exceed the plain size by at most 15, so content that does not
        // shrink may grow only a little.
        EXPECT_LT(asset.compressed.size(), asset.plain_size + 16);
    }
}

TEST(EmbeddedAssets, TableHoldsThePageTheMainScriptTheStylesheetAndFiveShellModules) {
    const auto& context = generated_context();
    ASSERT_NE(tarnwick::webview::find_asset(context, "/index.html"), nullptr);
    // Lookup is exact: no leading slash is supplied and no trailing space is trimmed.
    EXPECT_EQ(tarnwick::webview::find_asset(context, "index.html"), nullptr);
    EXPECT_EQ(tarnwick::webview::find_asset(context, "/index.html "), nullptr);
    std::multiset<std::string> roles;
    for (const auto& asset : context.assets) {
        roles.emplace(asset.role);
        if (asset.key != "/index.html") {
            // Every key other than the page must sit under /assets/.
            EXPECT_EQ(asset.key.substr(0, 8), "/assets/");
        }
    }
    // A multiset, so a duplicated role fails as surely as a missing one.
    EXPECT_EQ(roles, (std::multiset<std::string>{"page", "main", "style", "shell:core", "shell:event",
                                                 "shell:clipboard", "shell:dialog", "shell:opener"}));
}

TEST(EmbeddedAssets, ScriptHashesNameEachScriptOnceInSortedOrder) {
    const auto& context = generated_context();
    std::set<std::string> expected;
    for (const auto& asset : context.assets) {
        if (asset.key.ends_with(".js")) {
            // A set drops duplicates, so two scripts with identical bytes would leave fewer than
            // six hashes.
            expected.insert("'sha256-" + sha256_base64(*tarnwick::webview::decode_asset(asset)) + "'");
        }
    }
    ASSERT_EQ(expected.size(), 6U);
    ASSERT_EQ(context.script_hashes.size(), 6U);
    for (std::size_t i = 0; i < context.script_hashes.size(); ++i) {
        // 53 characters are the 8 of "'sha256-", the 44 of the base64 digest and the closing
        // quote.
        EXPECT_EQ(context.script_hashes[i].size(), 53U);
        EXPECT_EQ(expected.count(std::string(context.script_hashes[i])), 1U);
        if (i > 0) {
            // Strict less-than proves both sorted order and that no hash repeats.
            EXPECT_LT(context.script_hashes[i - 1], context.script_hashes[i]);
        }
    }
    ASSERT_EQ(context.page_hashes.size(), 1U);
    EXPECT_EQ(context.page_hashes[0].page, "/index.html");
    EXPECT_TRUE(context.page_hashes[0].hashes.empty());
}

TEST(EmbeddedAssets, PolicyAndIdentityComeFromTheProductFile) {
    const auto& context = generated_context();
    EXPECT_TRUE(
        context.csp.starts_with("default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: "
                                "blob:; font-src 'self' data:; connect-src 'self' ipc:"));
    EXPECT_EQ(context.product.version, "0.1.0");
    EXPECT_EQ(context.product.identifier, "com.tarnwick.terminal");
    EXPECT_EQ(context.window.label, "main");
    EXPECT_EQ(context.window.title, "塔维 Tarnwick");
    EXPECT_EQ(context.window.additional_browser_args.size(), 132U);
}

TEST(EmbeddedAssets, ShellOpenScopeAdmitsExactlyTheHomepageWithAndWithoutItsSlash) {
    const auto& context = generated_context();
    ASSERT_EQ(context.capabilities.size(), 1U);
    const auto& capability = context.capabilities[0];
    ASSERT_EQ(capability.windows.size(), 1U);
    EXPECT_EQ(capability.windows[0], "main");
    ASSERT_EQ(capability.scopes.size(), 1U);
    const auto& scope = capability.scopes[0];
    EXPECT_EQ(scope.operation, "opener.open");
    const std::string homepage(context.product.homepage);
    ASSERT_EQ(scope.allow.size(), 2U);
    EXPECT_EQ(scope.allow[0], homepage);
    // The homepage without and then with a trailing slash, in that order, and nothing else.
    EXPECT_EQ(scope.allow[1], homepage + "/");
    EXPECT_TRUE(scope.deny.empty());
}

} // namespace
