// What operators run beside the bank: publishing a desktop update with `varnel-server
// publish-desktop` (the real executable on real packages made by dpkg-deb) and the /metrics page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bank_fixtures.h"
#include "http/metrics.h"
#include "test_server.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

// Runs a command through the shell and returns what it wrote to standard output. The exit status
// is dropped and a failed popen gives an empty string, so a caller notices a failure only through
// the text it compares.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// A small Debian package with the given name and version, made as the real build makes them.
fs::path make_deb(const fs::path& dir, const std::string& name, const std::string& version) {
  // Name and version in the path keep the trees of several packages apart in one directory.
  // Building the same pair twice, as the two 0.9.5 steps below do, rewrites the same tree and
  // package file.
  const fs::path tree = dir / ("tree-" + name + "-" + version);
  fs::create_directories(tree / "DEBIAN");
  fs::create_directories(tree / "usr/share/doc" / name);
  // The stream is a temporary, so the control file is flushed and closed at the end of this
  // statement, before dpkg-deb reads it.
  std::ofstream(tree / "DEBIAN/control")
      << "Package: " << name << "\nVersion: " << version
      << "\nArchitecture: amd64\nMaintainer: Test <test@example.org>\nDescription: test\n";
  std::ofstream(tree / "usr/share/doc" / name / "note") << name << " " << version << "\n";
  const fs::path deb = dir / (name + "-" + version + ".deb");
  // --root-owner-group records root as the owner of the packed files, so the build needs no root
  // rights. The quotes keep a path with spaces in one argument.
  const std::string command = "dpkg-deb --root-owner-group --build '" + tree.string() + "' '" +
                              deb.string() + "' >/dev/null";
  // A failed build marks the test as failed, but the path is still returned and the caller carries
  // on.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return deb;
}

// sha256sum prints 64 hex digits and then the file name; the cut keeps the digits. If the command
// printed nothing, the result is empty and does not throw.
std::string sha256_of(const fs::path& file) {
  return command_output("sha256sum '" + file.string() + "'").substr(0, 64);
}

// Reads the file afresh on each call, so a test sees what the latest run left behind. A missing
// manifest gives a null value, whose fields then compare unequal to the expected text.
json manifest_of(const fs::path& data_dir) {
  std::ifstream in(data_dir / "downloads/desktop/latest.json");
  return in ? json::parse(in, nullptr, false) : json();
}

// The steps share one data directory and run in order, so each outcome depends on what the earlier
// ones published. A refused step has to leave the manifest at the version it had.
TEST(PublishDesktop, PublishesNewerPackagesAndRefusesOlderOnesUnlessForced) {
  TempDir dir;
  // The test does not create this directory, so the first publish has to manage without it.
  const fs::path data = dir.path() / "data";
  struct Step {
    std::string package;
    std::string version;
    std::vector<std::string> extra;
    int exit_code;
    std::string published_after;  // the manifest's version once the step ran
  };
  // 0.10.0 after 0.9.0 is the telling step: as text "0.1" sorts before "0.9" and the package would
  // be refused as older, while as numbers 10 is above 9 and it is accepted.
  const std::vector<Step> steps = {
      {"varnel", "0.9.0", {"--notes", "修复了导出"}, 0, "0.9.0"},
      {"varnel", "0.10.0", {}, 0, "0.10.0"},  // numbers, not text, are compared
      {"varnel", "0.9.5", {}, 1, "0.10.0"},   // older: refused
      {"varnel", "0.9.5", {"--force"}, 0, "0.9.5"},
      {"varnel-server", "1.0.0", {}, 1, "0.9.5"},  // not the desktop client
  };
  for (const auto& step : steps) {
    const auto deb = make_deb(dir.path(), step.package, step.version);
    std::vector<std::string> args = {"publish-desktop", deb.string(), "--data-dir", data.string()};
    args.insert(args.end(), step.extra.begin(), step.extra.end());
    const auto result = run_server_binary(args, "");
    EXPECT_EQ(result.exit_code, step.exit_code)
        << step.package << " " << step.version << ": " << result.err;
    EXPECT_EQ(manifest_of(data)["version"], step.published_after)
        << step.package << " " << step.version;
    // After a refusal the manifest still describes an earlier package, so comparing it with this
    // step's package would be wrong.
    if (step.exit_code == 0) {
      const auto manifest = manifest_of(data);
      const fs::path copy = data / "downloads/desktop" / manifest["file"].get<std::string>();
      EXPECT_EQ(manifest["sha256"], sha256_of(deb));
      EXPECT_EQ(manifest["size"], fs::file_size(deb));
      EXPECT_EQ(sha256_of(copy), sha256_of(deb));
    }
  }
  // The last accepted publish, the forced 0.9.5, gave no notes, so the text given with 0.9.0 must
  // not have been carried along.
  EXPECT_EQ(manifest_of(data)["notes"], "");
  // Only the package the manifest names stays on offer.
  std::vector<std::string> debs;
  for (const auto& entry : fs::directory_iterator(data / "downloads/desktop")) {
    if (entry.path().extension() == ".deb") debs.push_back(entry.path().filename().string());
  }
  // The copies of 0.9.0 and 0.10.0 are gone. The published name includes the architecture and is
  // not the input's, which was varnel-0.9.5.deb.
  EXPECT_EQ(debs, std::vector<std::string>{"varnel_0.9.5_amd64.deb"});

  // The .deb ending gives no ground for refusal, so the refusal has to come from the content.
  const auto not_a_package = dir.path() / "notes.deb";
  std::ofstream(not_a_package) << "not a package";
  const auto refused = run_server_binary(
      {"publish-desktop", not_a_package.string(), "--data-dir", data.string()}, "");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(manifest_of(data)["version"], "0.9.5");
}

// The server is set up before the package is published into its data directory, so it has to offer
// the new package without being started again.
TEST(PublishDesktop, TheServerOffersThePublishedPackageWithItsChecksum) {
  TestServer server;
  TempDir dir;
  const auto deb = make_deb(dir.path(), "varnel", "7.1.0");
  // The public URL ends in a slash, yet the address expected in the manifest has a single slash
  // before "api", so joining the two must not double it.
  const auto published = run_server_binary(
      {"publish-desktop", deb.string(), "--data-dir", (server.data_dir() / "data").string(),
       "--public-url", "https://bank.example.org/", "--notes", "新版本"},
      "");
  ASSERT_EQ(published.exit_code, 0) << published.err;

  const auto manifest = server.get("/api/media/downloads/desktop/latest.json");
  ASSERT_EQ(manifest.status, 200);
  EXPECT_EQ(manifest.body["version"], "7.1.0");
  EXPECT_EQ(manifest.body["notes"], "新版本");
  EXPECT_EQ(manifest.body["platforms"]["linux-x64"]["url"],
            "https://bank.example.org/api/media/downloads/desktop/varnel_7.1.0_amd64.deb");

  // The path is taken from the manifest, so the test follows the same pointer a client would.
  const auto download = server.get(manifest.body["path"].get<std::string>());
  ASSERT_EQ(download.status, 200);
  std::ifstream in(deb, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(download.text, bytes);
  EXPECT_EQ(download.header("X-Checksum-Sha256"), sha256_of(deb));
  // rfind with position 0 matches at the very start or not at all, which makes it a prefix test.
  // This header carries the digest in Base64, so the hex text from sha256_of could not be compared
  // with it.
  EXPECT_EQ(download.header("Repr-Digest").rfind("sha-256=:", 0), 0u);
  EXPECT_EQ(download.header("Content-Type"), "application/vnd.debian.binary-package");

  const auto page = server.get("/download");
  EXPECT_NE(page.text.find("/api/media/downloads/desktop/varnel_7.1.0_amd64.deb"),
            std::string::npos);
  EXPECT_NE(page.text.find(sha256_of(deb)), std::string::npos);
}

// The value of one sample line of a Prometheus page, or -1 when it is absent.
double sample(const std::string& page, const std::string& series) {
  // The newline before and the space after pin the whole series name, so a longer name that merely
  // starts the same way, or a comment line mentioning it, does not match.
  const auto at = page.find("\n" + series + " ");
  if (at == std::string::npos) return -1;
  // The 2 skips the newline and the space around the name; stod then stops at the end of the
  // number.
  return std::stod(page.substr(at + series.size() + 2));
}

TEST(Metrics, CountsRequestsSignInRefusalsAndTheBankForLoopbackOnly) {
  TestServer server([](app::Settings& s) { s.metrics = true; });
  const std::string health =
      R"(varnel_http_requests_total{method="GET",route="/api/health",status="200"})";
  const std::string refusals = "varnel_sign_in_refusals_total";

  const auto before = server.get("/metrics");
  ASSERT_EQ(before.status, 200);
  EXPECT_EQ(before.header("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
  // A series that has not been counted yet may be absent, and its -1 is raised to 0 so that "one
  // more" means 1. The refusal counter gets no such treatment: it has to be on the page from the
  // first scrape, or the sums below would expect 0.
  const double health_before = std::max(sample(before.text, health), 0.0);
  ASSERT_EQ(server.get("/api/health").status, 200);
  EXPECT_EQ(
      server
          .post("/api/auth/sign-in/username", json{{"username", kAdminUser}, {"password", "wrong"}})
          .status,
      401);
  const auto token = server.admin_token();
  ASSERT_EQ(server.post("/api/q/questions", question("一加一等于几？"), token).status, 200);

  // A request is counted once its answer has gone out, so a scrape may briefly trail the client.
  const std::string questions =
      R"(varnel_http_request_duration_seconds_count{route="/api/q/questions"})";
  // Holds once the health request, the refused sign-in and the created question have all reached
  // the page.
  const auto counted = [&](const std::string& page) {
    return sample(page, health) == health_before + 1 &&
           sample(page, refusals) == sample(before.text, refusals) + 1 &&
           sample(page, questions) >= 1;
  };
  Reply after;
  // Waits at most 200 times 20 ms, about 4 seconds. If the counts never arrive, the loop simply
  // ends and the expectations below show which value is missing.
  for (int attempt = 0; attempt < 200; ++attempt) {
    after = server.get("/metrics");
    if (counted(after.text)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(sample(after.text, health), health_before + 1);
  EXPECT_EQ(sample(after.text, refusals), sample(before.text, refusals) + 1);
  EXPECT_EQ(sample(after.text, "varnel_bank_questions"), 1);
  EXPECT_GE(sample(after.text, questions), 1);
  EXPECT_GE(sample(after.text, "varnel_read_turns"), 1);

  // Relayed by a proxy, the request is not the scraper's own.
  EXPECT_EQ(server.get("/metrics", "", {{"X-Forwarded-For", "203.0.113.9"}}).status, 403);
}

TEST(Metrics, RefusesAddressesOutsideTheAllowedOnesAndIsOffByDefault) {
  // The allowed range does not cover the test client's own loopback address, so a local scrape is
  // refused as well once the list names other networks.
  TestServer elsewhere([](app::Settings& s) {
    s.metrics = true;
    s.metrics_allow = {"10.0.0.0/8"};
  });
  const auto refused = elsewhere.get("/metrics");
  EXPECT_EQ(refused.status, 403);
  EXPECT_TRUE(refused.body["error"].is_string());

  // With the setting left alone the page does not exist at all: 404, not the 403 of a refused
  // address.
  TestServer off;
  EXPECT_EQ(off.get("/metrics").status, 404);
}

// Each distinct label becomes a series of its own, so ids and made-up paths must not reach the
// labels, or the page would grow with whatever clients ask for.
TEST(Metrics, FoldsRecordIdsAndUnknownPathsIntoAFewRoutes) {
  // An id folds to a placeholder, while fixed words in the same position, such as "list" and
  // "reorder", stay as they are. A method outside the known ones becomes OTHER but keeps its
  // route.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"GET", "/api/q/questions/01HX2Y", "GET /api/q/questions/:id"},
      {"POST", "/api/q/questions/list", "POST /api/q/questions/list"},
      {"POST", "/api/q/paper-items/reorder", "POST /api/q/paper-items/reorder"},
      {"GET", "/api/media/3f2a.png", "GET /api/media/:file"},
      {"GET", "/api/auth/anything-at-all", "GET /api/auth/other"},
      {"GET", "/q/questions/new", "GET /web"},
      {"BREW", "/api/health", "OTHER /api/health"},
  };
  for (const auto& [method, path, label] : cases) {
    EXPECT_EQ(http::route_label(method, path), label) << method << " " << path;
  }
}

}  // namespace
}  // namespace varnel::testing
