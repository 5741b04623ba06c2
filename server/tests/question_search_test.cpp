// The question list's search and filters against a brute-force reading of a small bank, on each
// store, and a SQLite database of the previous schema migrated on open.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "bank/bank_service.h"
#include "bank_fixtures.h"
#include "store/pg_bank_store.h"
#include "store/pg_database.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_database.h"
#include "store/sqlite_schema.h"
#include "test_backends.h"
#include "test_server.h"

using namespace varnel;
using namespace varnel::testing;

namespace {

// Works byte by byte on UTF-8. Bytes of non-ASCII characters lie outside A to Z, so Chinese text
// and full-width letters such as ＡＢ pass through unchanged.
std::string ascii_lower(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Pairs a real store behind the service with a plain map of the stems written to it. create,
// update and remove change both; brute_force answers from the map and listed from the store, so
// the two can be compared. A question written through service() directly is not in the map, and
// brute_force would not know it.
class Bank {
 public:
  // Fills only the members of the chosen backend; the others stay null. SQLite keeps its file in
  // `dir`, while PostgreSQL works in a test database of its own and ignores `dir`.
  Bank(Backend backend, const std::filesystem::path& dir) {
    if (backend == Backend::sqlite) {
      sqlite_ = std::make_unique<store::Database>((dir / "bank.db").string(), 2);
      store_ = std::make_unique<store::SqliteBankStore>(*sqlite_);
    } else {
      pg_test_database_ = std::make_unique<TestPgDatabase>();
      pg_ = std::make_unique<store::PgDatabase>(pg_test_database_->url(), 2);
      store_ = std::make_unique<store::PgBankStore>(*pg_);
    }
    service_ = std::make_unique<bank::BankService>(*store_);
  }

  // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  std::string create(const std::string& stem) {
    auto created = service_->create_question(question(stem));
    EXPECT_TRUE(created.ok()) << stem;
    stems_[(*created)["id"].get<std::string>()] = stem;
    return (*created)["id"].get<std::string>();
  }
  // A failed write returns before the map is touched, so the map keeps describing what the store
  // holds.
  void update(const std::string& id, const std::string& stem) {
    ASSERT_TRUE(service_->update_question(id, question(stem)).ok());
    stems_[id] = stem;
  }
  void remove(const std::string& id) {
    ASSERT_TRUE(service_->delete_question(id).ok());
    stems_.erase(id);
  }

  // Every question whose stem holds every word of `search` (ASCII case ignored).
  std::set<std::string> brute_force(const std::string& search) const {
    // Words are split at whitespace, so a full-width comma stays part of its word: "数，" is one
    // word. An empty search has no words and therefore matches every question.
    std::vector<std::string> words;
    std::istringstream split(search);
    for (std::string word; split >> word;) words.push_back(ascii_lower(word));
    std::set<std::string> out;
    for (const auto& [id, stem] : stems_) {
      const auto text = ascii_lower(stem);
      if (std::all_of(words.begin(), words.end(),
                      [&](const auto& w) { return text.find(w) != std::string::npos; })) {
        out.insert(id);
      }
    }
    return out;
  }

  // The ids listed for `search`, over every page, and the total the first page reported.
  std::pair<std::set<std::string>, std::int64_t> listed(const std::string& search,
                                                        int page_size = 7) {
    std::set<std::string> ids;
    std::int64_t total = -1;
    for (int page = 1;; ++page) {
      auto answer = service_->list_questions(
          {{"page", page}, {"pageSize", page_size}, {"filters", {{"search", search}}}});
      EXPECT_TRUE(answer.ok()) << search;
      // Stops here on a failed answer, which has no data to read and would give the loop no page
      // to end on.
      if (!answer.ok()) break;
      if (page == 1) total = (*answer)["total"].get<std::int64_t>();
      for (const auto& q : (*answer)["data"]) ids.insert(q["id"].get<std::string>());
      // A page that is not full is the last one. With 7 to a page, 15 matches take three pages,
      // and 14 take three as well, the third being empty.
      if ((*answer)["data"].size() < static_cast<std::size_t>(page_size)) break;
    }
    return {ids, total};
  }

  bank::BankService& service() { return *service_; }

 private:
  // Members are destroyed in reverse order: first the service, then the store it refers to, then
  // the connections, and last the PostgreSQL test database. Reordering these declarations would
  // break that.
  std::unique_ptr<TestPgDatabase> pg_test_database_;  // outlives the connections to it
  std::unique_ptr<store::Database> sqlite_;
  std::unique_ptr<store::PgDatabase> pg_;
  std::unique_ptr<store::BankStore> store_;
  std::unique_ptr<bank::BankService> service_;
  std::map<std::string, std::string> stems_;
};

// Checks the ids gathered over the pages and the reported total separately, since either can be
// wrong while the other is right.
void expect_same_answers(Bank& bank, const std::vector<std::string>& searches) {
  for (const auto& search : searches) {
    const auto expected = bank.brute_force(search);
    const auto [ids, total] = bank.listed(search);
    EXPECT_EQ(ids, expected) << "search " << search;
    EXPECT_EQ(total, static_cast<std::int64_t>(expected.size())) << "search " << search;
  }
}

class QuestionSearch : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { VARNEL_SKIP_WITHOUT(GetParam()); }
};

}  // namespace

// Runs every TEST_P of this suite once for each backend, so both stores have to give the same
// answers.
INSTANTIATE_TEST_SUITE_P(Stores, QuestionSearch, kBothBackends, backend_name);

TEST_P(QuestionSearch, EveryWordLengthFindsExactlyTheQuestionsHoldingIt) {
  TempDir dir;
  Bank bank(GetParam(), dir.path());
  // Stems over a small alphabet, so that short words match many questions and long ones few.
  const std::vector<std::string> alphabet = {"函", "数", "导", "单", "调", "增"};
  // The seed is fixed, and the values are cut down with % instead of a library distribution, whose
  // results differ between implementations. The same stems therefore come up on every run.
  std::mt19937 rng(7);
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i) {
    std::string stem;
    // Gives 4 to 13 characters from the alphabet.
    for (int n = 4 + static_cast<int>(rng() % 10); n > 0; --n) {
      stem += alphabet[rng() % alphabet.size()];
      // About one character in nine is followed by a space or a full-width comma. This makes stems
      // such as "函 数", which the search "函数" must not find although both characters are there in
      // order.
      if (rng() % 9 == 0) stem += rng() % 2 == 0 ? " " : "，";
    }
    ids.push_back(bank.create(stem));
  }
  // These two stems feed the mixed searches below: upper and lower case, brackets, full-width
  // letters and punctuation, and an emoji that takes four bytes in UTF-8.
  ids.push_back(bank.create("Function f(x) 的 DERIVATIVE：求导😀"));
  ids.push_back(bank.create("已知函数 f(X)=x²，ＡＢ两点"));

  std::vector<std::string> searches;
  // Covers every word of one, two and three characters: 6 + 36 + 216 = 258 searches.
  for (const auto& a : alphabet) {
    searches.push_back(a);
    for (const auto& b : alphabet) {
      searches.push_back(a + b);
      for (const auto& c : alphabet) searches.push_back(a + b + c);
    }
  }
  // Four characters already allow 1296 words, so a random sample stands in for all of them.
  for (int i = 0; i < 150; ++i) {
    std::string word;
    for (int n = 0; n < 4; ++n) word += alphabet[rng() % alphabet.size()];
    searches.push_back(word);
  }
  // The quote, star and hyphen have a meaning of their own in SQLite's full-text query language
  // and have to be searched for as plain characters here. "函 数" is two words that may stand
  // anywhere in the stem, unlike "函数".
  const std::vector<std::string> mixed = {
      "func", "TIVE",  "f(x)",    "f(x",        "x)",   "x)的",      "的",       "求导😀",
      "😀",    "：",    "，",      "²",          "ＡＢ", "函数 单调", "导 增 函", "数，",
      "，单", "函 数", "nothing", "函函函函函", "\"",   "*",         "-"};
  searches.insert(searches.end(), mixed.begin(), mixed.end());
  expect_same_answers(bank, searches);

  // Edits and deletions reach the index, and totals seen before the change are not reused.
  bank.update(ids[0], "单调递增的函数");
  // The new stem shares no character with the alphabet, so this question has to drop out of the
  // searches that found it before. "匹配" below must find it and nothing else.
  bank.update(ids[1], "没有匹配");
  bank.remove(ids[2]);
  bank.create("函数单调递增");
  expect_same_answers(bank, {"函", "函数", "单调递增", "递增", "递", "函数 单调递增", "匹配"});
}

// Between the checks only categories change and no question is written directly, so the filter has
// to follow the tree as it stands when the list is asked for.
TEST_P(QuestionSearch, CategoryFilterFollowsTheTreeAfterItChanges) {
  TempDir dir;
  Bank bank(GetParam(), dir.path());
  auto& service = bank.service();
  // The parent is passed as JSON so that nullptr can make a root category.
  auto make = [&](const std::string& name, const json& parent) {
    auto created = service.create_category({{"name", name}, {"parentId", parent}});
    EXPECT_TRUE(created.ok());
    return (*created)["id"].get<std::string>();
  };
  const auto root = make("数学", nullptr);
  const auto child = make("函数", root);
  const auto other = make("物理", nullptr);
  const auto grandchild = make("导数", other);
  auto put = [&](const std::string& category) {
    json q = question("题目");
    q["categoryId"] = category;
    auto created = service.create_question(q);
    EXPECT_TRUE(created.ok());
    return (*created)["id"].get<std::string>();
  };
  const auto in_root = put(root);
  const auto in_child = put(child);
  const auto in_grandchild = put(grandchild);
  // Goes through the list one question at a time until an empty page or a failed answer, so n
  // questions take n + 1 requests and the filter is tested on every page.
  auto listed = [&](const std::string& category) {
    auto answer = service.list_questions(
        {{"page", 1}, {"pageSize", 1}, {"filters", {{"categoryId", category}}}});
    std::set<std::string> ids;
    for (int page = 1; answer.ok() && !(*answer)["data"].empty(); ++page) {
      ids.insert((*answer)["data"][0]["id"].get<std::string>());
      answer = service.list_questions(
          {{"page", page + 1}, {"pageSize", 1}, {"filters", {{"categoryId", category}}}});
    }
    return ids;
  };
  using Ids = std::set<std::string>;
  // The third question sits in a category under "物理", which is still a separate root at this
  // point.
  EXPECT_EQ(listed(root), (Ids{in_root, in_child}));
  // Moving a subtree under the root brings its questions into the root's list.
  ASSERT_TRUE(service.update_category(other, {{"parentId", child}}).ok());
  EXPECT_EQ(listed(root), (Ids{in_root, in_child, in_grandchild}));
  // "物理" holds no question itself; the one listed comes from the category below it.
  EXPECT_EQ(listed(other), (Ids{in_grandchild}));
  // Deleting a category lifts its children to its parent and leaves its questions uncategorised.
  ASSERT_TRUE(service.delete_category(child).ok());
  // The deleted category's own question is uncategorised now and leaves the list. "物理" has moved
  // up to the root, so the question two levels further down is still found.
  EXPECT_EQ(listed(root), (Ids{in_root, in_grandchild}));
  EXPECT_EQ(listed(grandchild), (Ids{in_grandchild}));
}

// Runs random writes against the service, repeats each one in the maps below, and after every step
// compares the totals of several filters with a count over those maps.
TEST_P(QuestionSearch, TotalsOfEveryFilterFollowEachWrite) {
  TempDir dir;
  Bank bank(GetParam(), dir.path());
  auto& service = bank.service();
  std::mt19937 rng(11);
  auto pick = [&](const auto& values) { return values[rng() % values.size()]; };
  const std::vector<std::string> types = {"single_choice", "short_answer", "composite"};
  const std::vector<std::string> difficulties = {"easy", "medium", "hard"};
  const std::vector<std::string> statuses = {"active", "draft", "archived"};

  // The bank as the test sees it: each category's parent, each question's four fields.
  std::map<std::string, std::string> parent_of;  // "" for a root
  struct Fields {
    std::string category, type, difficulty, status;  // category "" when uncategorised
  };
  std::map<std::string, Fields> questions;
  std::vector<std::string> category_ids;
  for (int i = 0; i < 6; ++i) {
    // Categories 0 and 3 are roots; the others hang under one made earlier, so the tree cannot
    // contain a cycle.
    const std::string parent = category_ids.empty() || i % 3 == 0 ? "" : pick(category_ids);
    auto created = service.create_category({{"name", "分类" + std::to_string(i)},
                                            {"parentId", parent.empty() ? json() : json(parent)}});
    ASSERT_TRUE(created.ok());
    category_ids.push_back((*created)["id"].get<std::string>());
    parent_of[category_ids.back()] = parent;
  }
  // About one question in four gets no category. A braced list is evaluated from left to right,
  // which keeps the order of the random draws fixed.
  auto random_fields = [&] {
    return Fields{rng() % 4 == 0 ? std::string() : pick(category_ids), pick(types),
                  pick(difficulties), pick(statuses)};
  };
  auto body = [](const Fields& f) {
    json q = question("题目", f.type);
    q["difficulty"] = f.difficulty;
    q["status"] = f.status;
    q["categoryId"] = f.category.empty() ? json() : json(f.category);
    return q;
  };
  // Climbs from a category through its parents until it meets `root` or runs out, so a category
  // belongs to its own subtree. It needs an entry for every parent it passes, which the deletion
  // below has to preserve.
  auto in_subtree = [&](std::string category, const std::string& root) {
    for (; !category.empty(); category = parent_of[category]) {
      if (category == root) return true;
    }
    return false;
  };
  auto expect_totals = [&](int step) {
    const std::string some = pick(category_ids);
    const std::string type = pick(types);
    // Pairs each filter with the rule it should follow. Archived questions are left out unless the
    // status filter names them, values separated by commas are alternatives, different filters
    // must all hold, and "null" as a category means uncategorised.
    const struct {
      json filters;
      std::function<bool(const Fields&)> holds;
    } cases[] = {
        {json::object(), [](const Fields& f) { return f.status != "archived"; }},
        {{{"status", "archived"}}, [](const Fields& f) { return f.status == "archived"; }},
        {{{"status", "active,draft"}, {"difficulty", "hard"}},
         [](const Fields& f) { return f.status != "archived" && f.difficulty == "hard"; }},
        {{{"type", type}},
         [&](const Fields& f) { return f.status != "archived" && f.type == type; }},
        {{{"categoryId", some}},
         [&](const Fields& f) { return f.status != "archived" && in_subtree(f.category, some); }},
        {{{"categoryId", "null"}},
         [](const Fields& f) { return f.status != "archived" && f.category.empty(); }},
        {{{"categoryId", some + ",null"}, {"type", type}, {"status", "draft,archived"}},
         [&](const Fields& f) {
           return f.status != "active" && f.type == type &&
                  (f.category.empty() || in_subtree(f.category, some));
         }},
    };
    for (const auto& c : cases) {
      const auto expected = std::count_if(questions.begin(), questions.end(),
                                          [&](const auto& q) { return c.holds(q.second); });
      // One question per page is enough, as only the total is compared.
      auto answer = service.list_questions({{"page", 1}, {"pageSize", 1}, {"filters", c.filters}});
      ASSERT_TRUE(answer.ok());
      EXPECT_EQ((*answer)["total"].get<std::int64_t>(), expected)
          << "after step " << step << ", filters " << c.filters.dump();
    }
  };

  for (int step = 0; step < 80; ++step) {
    // Of the ten values 0 to 3 create, 4 to 6 update, 7 and 8 delete a question, and 9 deletes a
    // category. An empty bank leads to a create whatever the roll, so the other branches have a
    // question to pick.
    const auto roll = rng() % 10;
    if (roll < 4 || questions.empty()) {
      const auto fields = random_fields();
      auto created = service.create_question(body(fields));
      ASSERT_TRUE(created.ok()) << created.error().message;
      questions[(*created)["id"].get<std::string>()] = fields;
    } else if (roll < 7) {
      // A map has no access by position, so the random question is reached by stepping from the
      // beginning.
      auto it = std::next(questions.begin(), static_cast<long>(rng() % questions.size()));
      const auto fields = random_fields();
      ASSERT_TRUE(service.update_question(it->first, body(fields)).ok());
      it->second = fields;
    } else if (roll < 9) {
      auto it = std::next(questions.begin(), static_cast<long>(rng() % questions.size()));
      ASSERT_TRUE(service.delete_question(it->first).ok());
      questions.erase(it);
    } else if (category_ids.size() > 2) {
      // Deleting a category lifts its children to its parent and uncategorises its questions.
      const auto gone = pick(category_ids);
      ASSERT_TRUE(service.delete_category(gone).ok());
      // Children of the deleted category take over its parent, or become roots when it was one.
      // This has to come before the erase below, which drops the entry being read.
      for (auto& [id, parent] : parent_of) {
        if (parent == gone) parent = parent_of[gone];
      }
      for (auto& [id, fields] : questions) {
        if (fields.category == gone) fields.category.clear();
      }
      parent_of.erase(gone);
      std::erase(category_ids, gone);
    }
    expect_totals(step);
  }
}

TEST(SqliteSchema, DatabaseOfThePreviousSchemaIsMigratedAndIndexedOnOpen) {
  TempDir dir;
  const auto file = (dir.path() / "old.db").string();
  {
    // The inner block closes this connection before the file is opened again as a Database.
    store::Connection old(file);
    store::migrate(old, 1);
    // Writes the rows with plain SQL, past the service. The titles are empty objects, so the
    // searches below can match through search_text alone.
    old.exec(
        "INSERT INTO questions (id, type, difficulty, status, title, search_text, created_at, "
        "updated_at) VALUES "
        "('q1', 'short_answer', 'medium', 'active', '{}', '已知函数单调递增', '2026-01-01', "
        "'2026-01-01'), "
        "('q2', 'short_answer', 'medium', 'active', '{}', '求导数', '2026-01-02', '2026-01-02')");
  }
  store::Database database(file, 2);
  // Opening the file is all that was done to it, so the migration has to be part of opening.
  EXPECT_EQ(database.schema_version(), store::latest_schema_version());
  store::SqliteBankStore store(database);
  auto ids = [&](const std::string& word) {
    // Asks the store directly, so the word arrives as a single search term.
    store::QuestionQuery query;
    query.page_size = 10;
    query.search_terms = {word};
    auto answer = store.list_questions(query);
    std::set<std::string> out;
    for (const auto& q : (*answer)["data"]) out.insert(q["id"].get<std::string>());
    return out;
  };
  using Ids = std::set<std::string>;
  // The rows are older than the index, and have to be found by words of one, two and four
  // characters.
  EXPECT_EQ(ids("数"), (Ids{"q1", "q2"}));
  EXPECT_EQ(ids("函数"), (Ids{"q1"}));
  EXPECT_EQ(ids("导数"), (Ids{"q2"}));
  EXPECT_EQ(ids("单调递增"), (Ids{"q1"}));
  store::QuestionQuery one_per_page;
  // One row per page against a total of 2 shows that the total does not come from the length of
  // the page.
  one_per_page.page_size = 1;
  one_per_page.types = {"short_answer"};
  EXPECT_EQ((*store.list_questions(one_per_page))["total"], 2);  // counted when migrated
  auto db = database.read();
  // An integrity check of the FTS5 index. The value 1 for rank makes it compare the index with the
  // table it takes its text from as well, so a row the migration failed to index would show up.
  db->exec("INSERT INTO question_search(question_search, rank) VALUES ('integrity-check', 1)");
}
