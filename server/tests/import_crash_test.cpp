// A server killed with SIGKILL in the middle of an import leaves no partial paper behind.
#include <gtest/gtest.h>
#include <signal.h>

#include "bank_fixtures.h"
#include "store/sqlite_database.h"
#include "test_server.h"

using namespace varnel::testing;

// Starts a server process, imports a 4000-question paper from a second thread and kills the
// process once its write-ahead log has grown. The thread is joined and the process reaped before
// the database file is opened directly, so nothing else is using it. The kill may land before or
// after the commit, so the checks accept either outcome: no rows at all, or one paper with 4000
// questions and 4000 items. A count in between would mean the import was split over several
// transactions.
TEST(ImportCrash, KilledImportLeavesNothingOrEverything) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  const int port = free_port();
  constexpr int kQuestions = 4000;
  json questions = json::array();
  for (int i = 0; i < kQuestions; ++i) {
    json q = question("第 " + std::to_string(i) + " 题：已知函数 f(x) = x^2，求其导数。",
                      "single_choice");
    q["options"] = json::array({{{"label", "A"}, {"value", doc("2x")}, {"isAnswer", true}},
                                {{"label", "B"}, {"value", doc("x")}}});
    questions.push_back(std::move(q));
  }
  const std::string body =
      json{{"title", "大试卷"},
           {"sections", json::array({{{"title", "一"}, {"questions", questions}}})}}
          .dump();

  {
    ServerProcess process({"serve", "--port", std::to_string(port), "--data-dir", data},
                          {"VARNEL_NO_ACCESS_LOG=1", "VARNEL_ADMIN_USER=admin",
                           "VARNEL_ADMIN_PASSWORD=" + std::string(kAdminPassword)});
    ASSERT_TRUE(process.wait_ready(port));
    httplib::Client client("127.0.0.1", port);
    auto signed_in = to_reply(client.Post(
        "/api/auth/sign-in/username",
        json{{"username", "admin"}, {"password", kAdminPassword}}.dump(), "application/json"));
    const auto token = signed_in.body["token"].get<std::string>();
    // The import runs on its own thread because Post blocks until a reply arrives or the
    // connection breaks. Its result is ignored, since the kill normally cuts the request off.
    std::thread importer([&] {
      httplib::Client slow("127.0.0.1", port);
      slow.Post("/api/q/papers/import", {{"Authorization", "Bearer " + token}}, body,
                "application/json");
    });
    // Kill once the server is busy with the import (its database has started to grow).
    const auto wal = std::filesystem::path(data) / "varnel.db-wal";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The log may already hold pages from startup and sign-in, so growth is measured from this
    // size. From a start of 100 KiB, the loop below waits for 356 KiB or the deadline.
    const auto start_size = std::filesystem::exists(wal) ? std::filesystem::file_size(wal) : 0;
    while (std::chrono::steady_clock::now() < deadline &&
           (!std::filesystem::exists(wal) ||
            std::filesystem::file_size(wal) < start_size + 256 * 1024)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    process.signal(SIGKILL);
    // A death by signal is reported the way a shell does it, so SIGKILL (9) gives 137. Any other
    // value means the server ended by itself before the kill.
    EXPECT_EQ(process.wait(), 128 + SIGKILL);
    importer.join();
  }

  // Reading through SQLite replays committed transactions left in the log and ignores an
  // unfinished one.
  varnel::store::Database database((std::filesystem::path(data) / "varnel.db").string(), 1);
  auto db = database.read();
  auto count = [&](const char* sql) {
    auto stmt = db->prepare(sql);
    stmt.step();
    return stmt.integer(0);
  };
  const auto papers = count("SELECT count(*) FROM papers");
  const auto stored = count("SELECT count(*) FROM questions");
  const auto items = count("SELECT count(*) FROM paper_items");
  {
    auto check = db->prepare("PRAGMA integrity_check");
    check.step();
    EXPECT_EQ(check.text(0), "ok");
  }
  if (papers == 0) {
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(items, 0);
  } else {
    EXPECT_EQ(papers, 1);
    EXPECT_EQ(stored, kQuestions);
    EXPECT_EQ(items, kQuestions);
  }
  EXPECT_EQ(count("SELECT count(*) FROM question_search"), stored);
  // The search index holds exactly the stored questions' text.
  EXPECT_NO_THROW(
      db->exec("INSERT INTO question_search(question_search, rank) VALUES ('integrity-check', 1)"));
}
