// Two varnel-server processes on one PostgreSQL database, as behind a load balancer: what one
// writes the other reads, a session made on one is good on the other, and concurrent writers
// spread over both lose nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "bank_fixtures.h"
#include "test_backends.h"
#include "test_server.h"

using namespace varnel::testing;

namespace {

// Runs two server processes against one database and checks that they act as a single service.
// Instance wraps one process and talks to it over HTTP, and the fixture starts two of them with
// separate data directories but a common media directory. A token obtained from one is then used
// on either, and what is written through one is read through the other. Both must be ready before
// a test sends anything, and both must stop before the database goes away.
class Instance {
 public:
  Instance(const std::string& database_url, const std::filesystem::path& dir,
           const std::filesystem::path& media)
      : port_(free_port()),
        process_(
            {"serve", "--port", std::to_string(port_), "--data-dir", dir.string(), "--media-dir",
             media.string(), "--database", database_url, "--no-access-log", "--threads", "24"},
            {std::string("VARNEL_ADMIN_USER=") + kAdminUser,
             std::string("VARNEL_ADMIN_PASSWORD=") + kAdminPassword}) {}

  bool ready() { return process_.wait_ready(port_, 30000); }

  Reply get(const std::string& path, const std::string& token) {
    // Each call opens its own client, so threads that use the same Instance share no connection.
    httplib::Client client("127.0.0.1", port_);
    return to_reply(client.Get(path.c_str(), {{"Authorization", "Bearer " + token}}));
  }
  Reply post(const std::string& path, const json& body, const std::string& token = {}) {
    httplib::Client client("127.0.0.1", port_);
    httplib::Headers headers;
    // Signing in happens before there is a token, so an empty one leaves the header out.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return to_reply(client.Post(path.c_str(), headers, body.dump(), "application/json"));
  }
  std::string sign_in() {
    auto reply = post("/api/auth/sign-in/username",
                      {{"username", kAdminUser}, {"password", kAdminPassword}});
    EXPECT_EQ(reply.status, 200) << reply.text;
    // A failed sign-in yields an empty token, and later requests then go out without credentials.
    return reply.body.value("token", "");
  }

 private:
  int port_;
  ServerProcess process_;
};

class TwoInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNEL_SKIP_WITHOUT(Backend::postgresql);
    database_ = std::make_unique<TestPgDatabase>();
    // Started together: the schema and the first account are made once between them.
    a_ = std::make_unique<Instance>(database_->url(), dir_.path() / "a", dir_.path() / "media");
    // The second process is started before either is waited for. Waiting for the first here would
    // let it finish its setup alone, and the two would no longer compete to create the schema.
    b_ = std::make_unique<Instance>(database_->url(), dir_.path() / "b", dir_.path() / "media");
    ASSERT_TRUE(a_->ready());
    ASSERT_TRUE(b_->ready());
  }
  // GoogleTest runs this even when SetUp skipped or failed part way, so the pointers may be null;
  // reset() accepts that.
  void TearDown() override {
    a_.reset();  // the servers go before their database
    b_.reset();
    database_.reset();
  }

  // Declared first and so destroyed last, after the processes that keep files in it.
  TempDir dir_;
  std::unique_ptr<TestPgDatabase> database_;
  std::unique_ptr<Instance> a_;
  std::unique_ptr<Instance> b_;
};

}  // namespace

TEST_F(TwoInstances, WritesAndSessionsOfOneAreSeenByTheOther) {
  const auto token = a_->sign_in();
  auto session = b_->get("/api/auth/get-session", token);
  ASSERT_EQ(session.status, 200) << session.text;
  EXPECT_EQ(session.body["user"]["username"], kAdminUser);

  auto created = a_->post("/api/q/questions", question("在甲上写入的题目"), token);
  ASSERT_EQ(created.status, 200) << created.text;
  const auto id = created.body["id"].get<std::string>();
  auto read = b_->get("/api/q/questions/" + id, token);
  ASSERT_EQ(read.status, 200) << read.text;
  EXPECT_EQ(read.body["title"], doc("在甲上写入的题目"));
  auto found = b_->post("/api/q/questions/list",
                        {{"page", 1}, {"pageSize", 10}, {"filters", {{"search", "甲上"}}}}, token);
  ASSERT_EQ(found.status, 200) << found.text;
  // The total is 1 only if the search on the second server already covers the row written through
  // the first.
  EXPECT_EQ(found.body["total"], 1);

  // What the other derived from the bank (a filter total, a category subtree) follows each write.
  auto add = [&](const std::string& path, json body) {
    auto reply = a_->post(path, body, token);
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body.value("id", std::string());
  };
  auto in_category = [&](const std::string& title, const std::string& category) {
    auto body = question(title);
    body["categoryId"] = category;
    add("/api/q/questions", body);
  };
  const auto parent = add("/api/q/categories", {{"name", "父类"}});
  in_category("父类一", parent);
  in_category("父类二", parent);
  auto total_on_b = [&] {
    // One row a page, so that the total is counted rather than read off the page.
    auto listed =
        b_->post("/api/q/questions/list",
                 {{"page", 1}, {"pageSize", 1}, {"filters", {{"categoryId", parent}}}}, token);
    return listed.body["total"];
  };
  // This read comes before the next write on purpose. It gives the second server a chance to
  // remember 2, so the 3 expected below shows that a remembered total is not served after a write
  // elsewhere.
  EXPECT_EQ(total_on_b(), 2);
  in_category("父类三", parent);
  EXPECT_EQ(total_on_b(), 3);
  // The inner call runs first and returns the new child's id. The question is filed under the
  // child, yet the filter on the parent counts it, giving 3 + 1 = 4, so the second server must
  // notice the new category as well as the new question.
  in_category("子类一", add("/api/q/categories", {{"name", "子类"}, {"parentId", parent}}));
  EXPECT_EQ(total_on_b(), 4);

  // Signing out on one ends the session on both.
  ASSERT_EQ(b_->post("/api/auth/sign-out", json::object(), token).status, 200);
  // The session was made on this server, which has also accepted it before, so a 401 shows that it
  // does not go on trusting what it knew.
  EXPECT_EQ(a_->get("/api/q/questions/" + id, token).status, 401);
}

TEST_F(TwoInstances, ConcurrentWritersOnBothLoseNothingAndNeverFail) {
  const auto token = a_->sign_in();
  constexpr int kWriters = 32;
  constexpr int kWritesEach = 6;
  std::atomic<int> failures{0};
  // One set per writer, sized before the threads start. Each thread touches its own element and
  // the vector never reallocates, so no lock is needed.
  std::vector<std::set<std::string>> written(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while threads are starting; by reference,
    // writers could share an index and race on one set.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kWritesEach; ++i) {
        // Each writer alternates between the servers and neighbouring writers start on opposite
        // ones. Writer 3 goes b, a, b, a, b, a. Each server thus receives 96 of the 192 writes.
        Instance& target = (w + i) % 2 == 0 ? *a_ : *b_;
        auto body = question("并发写入 " + std::to_string(w) + "-" + std::to_string(i));
        // All writers use the same tag, so both servers may try to create it at the same moment.
        // None of the requests may fail because of that.
        body["tags"] = json::array({{{"kind", "knowledge"}, {"value", "并发"}}});
        auto reply = target.post("/api/q/questions", body, token);
        if (reply.status != 200) {
          ++failures;
          ADD_FAILURE() << reply.status << " " << reply.text;
          // A failed write does not end the thread, so the load stays up and further failures are
          // reported too.
          continue;
        }
        written[static_cast<std::size_t>(w)].insert(reply.body["id"].get<std::string>());
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);

  std::set<std::string> expected;
  for (const auto& ids : written) expected.insert(ids.begin(), ids.end());
  // 32 * 6 = 192 distinct ids. An id handed out twice would shrink the union and fail here, before
  // the lists are compared.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kWriters * kWritesEach));
  for (Instance* instance : {a_.get(), b_.get()}) {
    auto listed = instance->post(
        "/api/q/questions/list",
        {{"page", 1}, {"pageSize", 500}, {"filters", {{"tags", json::array({"并发"})}}}}, token);
    ASSERT_EQ(listed.status, 200) << listed.text;
    std::set<std::string> ids;
    for (const auto& q : listed.body["data"]) ids.insert(q["id"].get<std::string>());
    // Comparing the sets catches lost and unexpected rows alike, and the total is checked apart
    // because it is a separate field of the reply.
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(listed.body["total"], kWriters * kWritesEach);
  }
}
