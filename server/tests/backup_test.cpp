// `varnel-server backup` and `restore` as an operator runs them, against a serving bank: the
// archive is one consistent snapshot holding every write acknowledged before it began, and the
// restored folder passes the integrity check and serves.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "bank_fixtures.h"
#include "store/sqlite.h"
#include "test_server.h"

using namespace varnel::testing;
namespace fs = std::filesystem;

namespace {

ProcessResult run(const std::vector<std::string>& args) { return run_server_binary(args, ""); }

// Reads the database file directly through the store's own connection, so the check does not
// depend on a running server. Both expectations on the integrity check are non-fatal: a damaged
// file is reported, and the ids are still collected for the comparison that follows.
std::set<std::string> stored_question_ids(const fs::path& database) {
  varnel::store::Connection db(database.string());
  auto check = db.prepare("PRAGMA integrity_check");
  EXPECT_TRUE(check.step());
  // A sound SQLite database answers with a single row reading "ok"; otherwise the rows describe
  // the problems.
  EXPECT_EQ(check.text(0), "ok");
  std::set<std::string> ids;
  auto rows = db.prepare("SELECT id FROM questions");
  while (rows.step()) ids.insert(rows.text(0));
  return ids;
}

}  // namespace

// Eight threads create and edit questions over HTTP while the backup command runs on the same data
// folder. A question created after the signal may or may not be in the archive, so the test asks
// for containment of the acknowledged ids, not for equal sets.
TEST(Backup, ASnapshotTakenWhileEightWritersRunRestoresEveryWriteAcknowledgedBeforeIt) {
  TestServer server;
  const auto token = server.admin_token();
  const auto data = server.data_dir() / "data";
  fs::create_directories(data / "media");
  std::ofstream(data / "media" / "0123abcd.png") << "picture bytes";

  std::atomic<bool> backup_began{false};
  std::atomic<bool> stop{false};
  std::mutex acknowledged_mutex;
  std::set<std::string> acknowledged;  // before the backup began
  std::vector<std::thread> writers;
  writers.reserve(8);
  for (int w = 0; w < 8; ++w) {
    // w is copied because the loop variable changes while the threads run. The rest is captured by
    // reference, which holds because the threads are joined before those locals go out of scope.
    writers.emplace_back([&, w] {
      for (int i = 0; !stop.load(); ++i) {
        const auto created =
            server.post("/api/q/questions",
                        question("写者 " + std::to_string(w) + " 第 " + std::to_string(i)), token);
        if (created.status != 200) continue;
        const auto id = created.body["id"].get<std::string>();
        // An edit too, so that the history travels as well.
        server.post("/api/q/questions/" + id, question("改过 " + std::to_string(i)), token);
        // Reached after the create and its edit have both been answered. The main thread starts
        // the backup only after it sees the flag, so an id that finds the flag still false was
        // acknowledged before the snapshot.
        if (!backup_began.load()) {
          std::lock_guard lock(acknowledged_mutex);
          acknowledged.insert(id);
        }
        // This comes after the insert on purpose. No other writer sets the flag, so the id from i
        // = 20 is in the set before the backup starts.
        if (w == 0 && i == 20) backup_began.store(true);  // the test's signal: enough before
      }
    });
  }
  while (!backup_began.load()) std::this_thread::yield();
  // Beside the data folder, in the test's own temporary folder.
  const auto archive = server.data_dir() / "backup.tar.gz";
  const auto backup = run({"backup", "--data-dir", data.string(), "--to", archive.string()});
  // The writers stop only after the command has returned, so that writes overlap the whole backup.
  stop.store(true);
  // Join before the first ASSERT: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the process.
  for (auto& writer : writers) writer.join();
  ASSERT_EQ(backup.exit_code, 0) << backup.err;
  EXPECT_NE(backup.out.find("integrity check\tok"), std::string::npos) << backup.out;

  TempDir target;
  const auto restored_dir = target.path() / "restored";
  const auto restore =
      run({"restore", "--from", archive.string(), "--data-dir", restored_dir.string()});
  ASSERT_EQ(restore.exit_code, 0) << restore.err;
  EXPECT_NE(restore.out.find("questions\t"), std::string::npos) << restore.out;

  const auto restored = stored_question_ids(restored_dir / "varnel.db");
  // With an empty set the loop below would pass without checking a single id.
  ASSERT_FALSE(acknowledged.empty());
  for (const auto& id : acknowledged) EXPECT_EQ(restored.count(id), 1U) << id;
  EXPECT_TRUE(fs::exists(restored_dir / "media" / "0123abcd.png"));

  // The restored folder is a bank the server opens and serves.
  const int port = free_port();
  ServerProcess restarted({"serve", "--port", std::to_string(port), "--data-dir",
                           restored_dir.string(), "--no-access-log"});
  ASSERT_TRUE(restarted.wait_ready(port));
  httplib::Client client("127.0.0.1", port);
  const auto signed_in = client.Post(
      "/api/auth/sign-in/username",
      json{{"username", kAdminUser}, {"password", kAdminPassword}}.dump(), "application/json");
  // The result is empty when no answer arrived, so it has to be tested before it is dereferenced.
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->status, 200);
}

TEST(Backup, RefusesToOverwriteAnythingAndSaysWhatToRunForPostgres) {
  TestServer server;
  server.admin_token();
  TempDir scratch;
  const auto occupied = scratch.path() / "occupied";
  fs::create_directories(occupied);
  std::ofstream(occupied / "keep.txt") << "mine";
  const auto existing = scratch.path() / "existing.tar.gz";
  // Plain text under an archive's name serves twice: as the target a backup must not overwrite,
  // and as the input that is no archive.
  std::ofstream(existing) << "an older archive";
  const auto data = (server.data_dir() / "data").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"backup over a file",
       {"backup", "--data-dir", data, "--to", existing.string()},
       1,
       "already exists"},
      {"restore into a folder in use",
       {"restore", "--from", existing.string(), "--data-dir", occupied.string()},
       1,
       "not empty"},
      {"restore of no archive",
       {"restore", "--from", (scratch.path() / "none.tar.gz").string(), "--data-dir",
        (scratch.path() / "new").string()},
       1,
       "does not exist"},
      {"restore of a file that is no archive",
       {"restore", "--from", existing.string(), "--data-dir", (scratch.path() / "new").string()},
       1,
       "tar"},
      {"a bank on PostgreSQL",
       {"backup", "--data-dir", data, "--to", (scratch.path() / "pg.tar.gz").string(), "--database",
        "postgresql://nobody@127.0.0.1:1/none"},
       2,
       "pg_dump"},
  };
  // The exit code is compared as well as the message, because the PostgreSQL case expects 2 where
  // the refusals expect 1.
  for (const auto& c : cases) {
    const auto result = run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.what << ": " << result.err;
  }
  std::ifstream kept(occupied / "keep.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
  // One entry means that keep.txt is still alone, so the refused restore added nothing beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(occupied), fs::directory_iterator()), 1);
  // Two failing restores named this folder, so its absence shows that neither left a partly made
  // one behind.
  EXPECT_FALSE(fs::exists(scratch.path() / "new"));
  std::ifstream older(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older archive");
}
