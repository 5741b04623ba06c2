// The application layer's fixed pieces: the two content security policies and the embedded files.
#include <gtest/gtest.h>

#include "app/content_policy.h"
#include "app/embedded_assets.h"

namespace varnel::app {
namespace {

TEST(ContentPolicy, ListsTheDirectivesInOrderWithTheServerWildcard) {
  EXPECT_EQ(production_policy("http://localhost:3000"),
            "default-src 'self'; "
            "connect-src 'self' data: blob: varnel-ipc: http://ipc.localhost http: https: ws: wss: "
            "ws://localhost:1420 ws://127.0.0.1:1420 http://localhost:3000 http://127.0.0.1:3000 "
            "https://*.localhost; "
            "img-src 'self' data: http: https: varnel-asset: http://asset.localhost; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self'");
  // Development differs in two places: any port on the loopback names may be reached, and scripts
  // may be inline or use eval.
  EXPECT_EQ(development_policy("http://localhost:3000"),
            "default-src 'self'; "
            "connect-src 'self' data: blob: varnel-ipc: http://ipc.localhost http: https: ws: wss: "
            "ws://localhost:1420 ws://127.0.0.1:1420 http://localhost:* http://127.0.0.1:* "
            "https://*.localhost; "
            "img-src 'self' data: http: https: varnel-asset: http://asset.localhost; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'unsafe-inline' 'unsafe-eval'");
}

// User name, port and path are dropped, then the first label: q.school.edu.cn gives
// *.school.edu.cn. A two-label host stays whole, and an IP address, which has no subdomains, gets
// a port wildcard instead.
TEST(ContentPolicy, DerivesTheWildcardFromTheServersHostingDomain) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://localhost:3000", "https://*.localhost"},
      {"https://bank.varnel.example/", "https://*.varnel.example"},
      {"https://varnel.example", "https://*.varnel.example"},
      {"https://user@q.school.edu.cn:8443/api", "https://*.school.edu.cn"},
      {"http://192.168.1.20:3000", "https://192.168.1.20:*"},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(wildcard_https_source(url), expected) << url;
  }
}

TEST(EmbeddedAssets, ServesTheEntryPageAndRoutesAndNothingElse) {
  const EmbeddedAsset* index = find_asset("/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  auto html = decompress(*index);
  ASSERT_TRUE(html);
  // The recorded size is that of the decompressed content.
  EXPECT_EQ(html->size(), index->size);
  EXPECT_NE(html->find("<html"), std::string::npos);
  const std::string* cached = decoded(*index);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(*cached, *html);
  // Comparing pointers, not text, shows that the second call returns the same stored string.
  EXPECT_EQ(decoded(*index), cached) << "decoded once, then served from memory";
  EXPECT_EQ(find_asset("/"), index);
  EXPECT_EQ(find_asset("/q/bank"), index) << "a route of the interface";
  // A missing script must not be answered with the entry page, unlike an interface route.
  EXPECT_EQ(find_asset("/assets/missing.js"), nullptr);
  for (const auto& asset : embedded_assets()) {
    EXPECT_TRUE(decompress(asset)) << asset.path;
    // The first ".map" must not sit four characters from the end: in "/a.js.map", nine long, it is
    // at 5.
    EXPECT_NE(asset.path.find(".map"), asset.path.size() - 4) << "no source maps shipped";
  }
}

}  // namespace
}  // namespace varnel::app
