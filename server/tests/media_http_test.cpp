// Media uploads, the address guard of upload-by-url, the update manifest and browser mode.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>

#include "media/url_fetch.h"
#include "test_server.h"

using namespace varnel::testing;

namespace {

// Runs servers on loopback and checks over HTTP how files come in and go out: uploaded images,
// images fetched by URL, a release manifest and the web interface. Uploads go through upload(),
// while ImageHost plays the remote side for fetches by URL. Both feed kPng and kGif, short bodies
// with a real image signature and filler behind it. Address classification is the exception,
// tested by calling the function directly. kPng is built with explicit lengths because its second
// part starts with NUL bytes, where a conversion from a C string would stop.
const std::string kPng =
    std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR-rest-of-image", 21);
const std::string kGif = "GIF89a-tiny-gif-body";

// Every upload declares image/png whatever the bytes are, so a differing answer comes from the
// bytes, the file name or the size. The part must be named "file".
Reply upload(TestServer& server, const std::string& bytes, const std::string& filename,
             const std::string& token) {
  httplib::Client client("127.0.0.1", server.port());
  httplib::MultipartFormDataItems items = {{"file", bytes, filename, "image/png"}};
  httplib::Headers headers = {{"Authorization", "Bearer " + token}};
  return to_reply(client.Post("/api/media/upload", headers, items));
}

// A plain HTTP server on loopback that serves fixed bodies, as a remote image host.
class ImageHost {
 public:
  ImageHost() {
    server_.Get("/image.gif", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kGif, "image/gif");
    });
    server_.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html></html>", "image/png");  // lies about its type
    });
    server_.Get("/huge.png", [](const httplib::Request&, httplib::Response& res) {
      // 3u << 20 is 3145728 filler bytes, well over the 1 MB limit used below. The valid PNG
      // signature in front leaves size as the reason for refusal.
      res.set_content(kPng + std::string(3u << 20, 'x'), "image/png");
    });
    server_.Get("/missing.png",
                [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // Binding first yields the chosen port before the listening thread exists, so url() is usable
    // as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), hence the separate thread. The wait that follows
    // keeps a test from connecting before the host is running.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~ImageHost() {
    // The order matters: joining first would wait forever for a listen loop that nobody has
    // stopped.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace

TEST(Media, UploadStoresImagesByContentAndServesThemWithTheirType) {
  TestServer server([](varnel::app::Settings& s) { s.media_limit_mb = 1; });
  const auto token = server.admin_token();
  auto first = upload(server, kPng, "photo.jpg", token);
  ASSERT_EQ(first.status, 200) << first.text;
  const auto key = first.body["key"].get<std::string>();
  EXPECT_EQ(key.substr(key.size() - 4), ".png");  // from the bytes, not the name
  const auto url = first.body["url"].get<std::string>();
  EXPECT_EQ(url, server.base_url() + "/api/media/" + key);
  // The same bytes under another name give the same key, so repeating an upload makes no second
  // address.
  EXPECT_EQ(upload(server, kPng, "again.png", token).body["key"], key);

  auto served = server.get("/api/media/" + key);  // images are shown without a token
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.text, kPng);
  EXPECT_EQ(served.header("Content-Type"), "image/png");
  EXPECT_EQ(served.header("X-Content-Type-Options"), "nosniff");
  // A key stays tied to its bytes, which is what lets clients cache the answer for good.
  EXPECT_NE(served.header("Cache-Control").find("immutable"), std::string::npos);
  EXPECT_EQ(server.get("/api/media/" + std::string(64, 'a') + ".png").status, 404);

  // Both the name and the declared type say PNG here, but the body is SVG markup, which could
  // carry script. The bytes decide, so the answer is 415.
  auto not_image = upload(server, "<svg onload=alert(1)>", "x.png", token);
  EXPECT_EQ(not_image.status, 415);
  EXPECT_FALSE(not_image.body["error"].get<std::string>().empty());
  // 3u << 19 adds 1572864 bytes, about 1.5 MB against a limit of 1 MB. The signature is valid, so
  // this tests size and not type.
  EXPECT_EQ(upload(server, kPng + std::string(3u << 19, 'x'), "big.png", token).status, 413);
  // A JSON body has no multipart file part, which is a malformed request (400) and not an
  // unsupported type (415).
  EXPECT_EQ(server.post("/api/media/upload", json::object(), token).status, 400);
}

TEST(Media, UploadByUrlRefusesInternalAddressesUnlessAllowed) {
  ImageHost host;
  {
    TestServer guarded;
    const auto token = guarded.admin_token();
    // The first URL points at a host that is really listening, so its refusal cannot come from a
    // failed connection. The status 422 also tells a refused address from a failed fetch, which is
    // 502 further down.
    for (const auto& url : {host.url("/image.gif"), std::string("http://localhost:1/x.png"),
                            std::string("http://169.254.169.254/latest/meta-data")}) {
      auto refused = guarded.post("/api/media/upload-by-url", {{"url", url}}, token);
      EXPECT_EQ(refused.status, 422) << url << " " << refused.text;
    }
    // These cover schemes other than http and https, and an upper-case scheme that must not slip a
    // loopback address past the check.
    for (const char* url : {"file:///etc/passwd", "HTTP://127.0.0.1:1/x.png", "gopher://x"}) {
      EXPECT_EQ(guarded.post("/api/media/upload-by-url", {{"url", url}}, token).status, 422) << url;
    }
  }
  // With private addresses allowed the same loopback host can be reached, so the remaining cases
  // get past the address check and test the fetched content.
  TestServer open([](varnel::app::Settings& s) {
    s.fetch_allow_private = true;
    s.media_limit_mb = 1;
  });
  const auto token = open.admin_token();
  auto fetched = open.post("/api/media/upload-by-url", {{"url", host.url("/image.gif")}}, token);
  ASSERT_EQ(fetched.status, 200) << fetched.text;
  EXPECT_EQ(open.get("/api/media/" + fetched.body["key"].get<std::string>()).text, kGif);
  // The host labels this page image/png. As with direct uploads the bytes win, giving 415.
  EXPECT_EQ(open.post("/api/media/upload-by-url", {{"url", host.url("/page.html")}}, token).status,
            415);
  EXPECT_EQ(open.post("/api/media/upload-by-url", {{"url", host.url("/huge.png")}}, token).status,
            413);
  // The remote 404 is not passed on: the client asked this server for something that does exist,
  // so the upstream failure is reported as 502.
  EXPECT_EQ(
      open.post("/api/media/upload-by-url", {{"url", host.url("/missing.png")}}, token).status,
      502);
}

TEST(Media, AddressGuardCoversLoopbackPrivateLinkLocalAndMappedAddresses) {
  // The last four: 6to4 (around 192.168.1.1), site-local, local-use NAT64, well-known NAT64.
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},       {"10.1.2.3", true},         {"172.20.0.1", true},
      {"192.168.1.1", true},     {"169.254.169.254", true},  {"100.64.0.1", true},
      {"0.0.0.0", true},         {"93.184.216.34", false},   {"::1", true},
      {"fe80::1", true},         {"fd00:ec2::254", true},    {"::ffff:127.0.0.1", true},
      {"::ffff:8.8.8.8", false}, {"2606:4700::1111", false}, {"2002:c0a8:101::1", true},
      {"fec0::1", true},         {"64:ff9b:1::a00:1", true}, {"64:ff9b::808:808", false},
  };
  for (const auto& [text, internal] : cases) {
    // sockaddr_storage is large enough and suitably aligned for either family. The function under
    // test receives just a pointer, so the family field has to be set for it to know which layout
    // to read.
    sockaddr_storage storage{};
    if (std::string(text).find(':') != std::string::npos) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
      v6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, text, &v6->sin6_addr), 1);
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
      v4->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, text, &v4->sin_addr), 1);
    }
    EXPECT_EQ(varnel::media::is_internal_address(reinterpret_cast<sockaddr*>(&storage)), internal)
        << text;
  }
}

TEST(Downloads, ManifestIsServedOnlyOncePublished) {
  TestServer server;
  EXPECT_EQ(server.get("/api/media/downloads/desktop/latest.json").status, 404);
  EXPECT_NE(server.get("/download").text.find("当前没有发布"), std::string::npos);
  std::filesystem::create_directories(server.data_dir() / "data/downloads/desktop");
  const json manifest = {
      {"version", "0.4.0"},
      {"platforms", {{"linux-x64", {{"url", "https://example.com/varnel<1>.deb"}}}}}};
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next request. The server is already running, so the manifest has to be picked
  // up without a restart.
  std::ofstream(server.data_dir() / "data/downloads/desktop/latest.json") << manifest.dump();
  auto served = server.get("/api/media/downloads/desktop/latest.json");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, manifest);
  EXPECT_EQ(served.header("Content-Type"), "application/json");
  auto page = server.get("/download").text;
  EXPECT_NE(page.find("v0.4.0"), std::string::npos);
  // The URL in the manifest contains <1>, and the page must show it escaped, or text from the
  // manifest could become markup.
  EXPECT_NE(page.find("https://example.com/varnel&lt;1&gt;.deb"), std::string::npos);
  EXPECT_EQ(server.get("/api/media/downloads/../varnel.db").status, 404);
}

TEST(BrowserMode, ServesTheInterfaceWithSinglePageFallback) {
  TempDir web;
  std::filesystem::create_directories(web.path() / "assets");
  std::ofstream(web.path() / "index.html") << "<!doctype html><title>Varnel</title>";
  std::ofstream(web.path() / "assets/app-1234.js") << "console.log(1)";
  TestServer server([&](varnel::app::Settings& s) { s.web_dir = web.path(); });

  // The last two paths match no file in the web directory. They are routes of the interface, so
  // reloading one must return index.html with 200.
  for (const char* path : {"/", "/q/questions", "/login"}) {
    auto page = server.get(path);
    EXPECT_EQ(page.status, 200) << path;
    EXPECT_NE(page.text.find("<title>Varnel</title>"), std::string::npos) << path;
    EXPECT_NE(page.header("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  }
  auto script = server.get("/assets/app-1234.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_NE(script.header("Cache-Control").find("immutable"), std::string::npos);
  // The fallback stops at assets: answering a missing script with the HTML page would hide the
  // error behind a 200.
  EXPECT_EQ(server.get("/assets/missing.js").status, 404);
  // %2e%2e is an encoded "..". The body is checked and not the status, because what matters is
  // that no password file content comes back.
  EXPECT_EQ(server.get("/%2e%2e/%2e%2e/etc/passwd").text.find("root:"), std::string::npos);
  // Unknown API paths are also kept out of the fallback, so API clients get a JSON error and not a
  // page.
  auto api = server.get("/api/unknown");
  EXPECT_EQ(api.status, 404);
  EXPECT_TRUE(api.body["error"].is_string());
}

TEST(BrowserMode, SendsScriptsCompressedOnceWithGzipOrPlainOtherwise) {
  TempDir web;
  std::filesystem::create_directories(web.path() / "assets");
  std::ofstream(web.path() / "index.html") << "<!doctype html><title>Varnel</title>";
  std::string script;
  // The 2000 near-identical lines come to 54890 bytes and compress very well, so the limit of a
  // quarter (13722 bytes) below is easily met by real compression.
  for (int i = 0; i < 2000; ++i) script += "export const value" + std::to_string(i) + " = 1;\n";
  std::ofstream(web.path() / "assets/app-5678.js") << script;
  TestServer server([&](varnel::app::Settings& s) { s.web_dir = web.path(); });

  httplib::Client client("127.0.0.1", server.port());
  // Otherwise the client would unpack the body itself and the test could not see what was sent.
  client.set_decompress(false);
  // In turn: gzip offered among others, gzip not offered, gzip explicitly refused by a zero
  // weight, and no header set. Only the first may be answered with gzip, so finding the word
  // "gzip" in the header is not enough.
  for (const char* accept : {"gzip, deflate, br", "br", "gzip;q=0", ""}) {
    httplib::Headers headers;
    if (*accept != '\0') headers.emplace("Accept-Encoding", accept);
    auto res = client.Get("/assets/app-5678.js", headers);
    ASSERT_TRUE(res) << accept;
    EXPECT_EQ(res->status, 200) << accept;
    // Vary is needed on the plain answers too, or a shared cache could hand a stored copy in one
    // encoding to a client that asked for the other.
    EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding") << accept;
    if (std::string_view(accept) == "gzip, deflate, br") {
      EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
      EXPECT_LT(res->body.size(), script.size() / 4);
      // Every gzip stream begins with these two bytes.
      EXPECT_EQ(res->body.substr(0, 2), "\x1f\x8b");
    } else {
      EXPECT_FALSE(res->has_header("Content-Encoding")) << accept;
      EXPECT_EQ(res->body, script) << accept;
    }
  }
}
