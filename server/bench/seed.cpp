/*
 * Fills a database with made-up questions by sending them through the bank service, as real writes
 * would go, instead of inserting rows itself. Categories come first because questions refer to
 * their ids; questions then go in as batches of papers. The indexes and triggers of the questions
 * table are dropped before the import and put back after it, together with the search index and
 * the counts, so the database is only fit for use once the last step has run. One random generator
 * is passed through every step, so the order of the draws decides the content.
 */
#include "seed.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "bank/bank_service.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_database.h"
#include "store/sqlite_schema.h"

namespace varnel::bench {

namespace {

using nlohmann::json;

// A stem joins an opening, a subject and a body: 10 x 25 x 12 = 3000 combinations, told apart by
// the question number at the end. Subjects also go into category names, tags and option texts.
const std::vector<std::string> kSubjects = {
    "函数",         "导数",     "数列",     "三角函数", "向量",   "概率",     "统计",
    "立体几何",     "解析几何", "不等式",   "集合",     "复数",   "牛顿定律", "电磁感应",
    "化学反应速率", "氧化还原", "细胞分裂", "遗传规律", "古诗词", "文言文",   "现代文阅读",
    "英语语法",     "完形填空", "历史事件", "地理气候"};
const std::vector<std::string> kOpenings = {
    "已知",       "设",           "如图所示，", "下列关于", "阅读材料，",
    "根据题意，", "某校高三学生", "在实验中，", "若",       "判断下列说法，"};
const std::vector<std::string> kBodies = {
    "的定义域为全体实数，且满足条件",   "在区间上单调递增，求参数的取值范围",
    "的最大值与最小值之和为多少",       "的说法正确的是哪一项",
    "的图像关于直线对称，求其解析式",   "中各项均为正数，前 n 项和为",
    "的概率分布如下表所示，求数学期望", "与平面所成角的正弦值",
    "的离心率为二分之一，求标准方程",   "的作者想表达怎样的思想感情",
    "中加点字的解释不正确的一项是",     "的主要原因是什么，请简要分析"};
const std::vector<std::string> kAnalysis = {"本题考查基础概念，先根据条件列出方程，再求解即可。",
                                            "由题意可知，利用单调性判断，注意端点取值。",
                                            "根据公式代入计算，得到结果，注意单位换算。",
                                            "结合材料分析，抓住关键词，概括作者观点。",
                                            "排除法：选项 A 与题干矛盾，选项 C 条件不足，故选 B。"};

json doc(const std::string& text) {
  return {
      {"type", "doc"},
      {"content", json::array({{{"type", "paragraph"},
                                {"content", json::array({{{"type", "text"}, {"text", text}}})}}})}};
}

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  // Both bounds are included, hence size - 1; an empty list would wrap around to a huge bound. The
  // standard does not fix how the distribution maps the generator's numbers, so another standard
  // library may pick differently for the same seed.
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// Every draw moves the caller's generator on, so adding, removing or reordering one changes all
// the questions made after it.
json make_question(std::mt19937& rng, std::uint32_t n) {
  // Repeated entries act as weights: single_choice comes up 2 times in 6, and medium below 2 times
  // in 4.
  static const char* types[] = {"single_choice", "single_choice",     "multiple_choice",
                                "short_answer",  "fill_in_the_blank", "composite"};
  static const char* difficulties[] = {"easy", "medium", "medium", "hard"};
  const std::string type = types[rng() % 6];
  const std::string subject = pick(rng, kSubjects);
  const std::string stem =
      pick(rng, kOpenings) + subject + pick(rng, kBodies) + "（第 " + std::to_string(n) + " 题）";
  // The status takes up to two draws: 1 in 20 is archived, then 1 in 10 of the rest is a draft,
  // which leaves about 85.5% active. One analysis in five is null.
  json q = {{"type", type},
            {"title", doc(stem)},
            {"answer", doc("答案：" + subject + "的结论成立")},
            {"analysis", rng() % 5 == 0 ? json(nullptr) : doc(pick(rng, kAnalysis))},
            {"difficulty", difficulties[rng() % 4]},
            {"status", rng() % 20 == 0   ? "archived"
                       : rng() % 10 == 0 ? "draft"
                                         : "active"}};
  if (type == "single_choice" || type == "multiple_choice") {
    json options = json::array();
    const char* labels[] = {"A", "B", "C", "D"};
    // Exactly one option is marked as the answer, chosen by the number and not by a draw: question
    // 6 has 6 % 4 = 2, which is C.
    for (int i = 0; i < 4; ++i) {
      options.push_back({{"label", labels[i]},
                         {"value", doc(subject + "的性质" + std::to_string(rng() % 100))},
                         {"isAnswer", i == static_cast<int>(n % 4)}});
    }
    q["options"] = options;
  }
  if (type == "composite") {
    json subs = json::array();
    for (int i = 0; i < 2; ++i) {
      subs.push_back(
          {{"type", "short_answer"},
           {"title", doc("（" + std::to_string(i + 1) + "）求" + pick(rng, kSubjects) + "的值")},
           {"answer", doc("略")},
           {"analysis", doc(pick(rng, kAnalysis))}});
    }
    q["subQuestions"] = subs;
  }
  return q;
}

}  // namespace

std::string sample_question_json(std::uint32_t n) {
  // A generator of its own, started from n: the same number gives the same question whatever was
  // made before.
  std::mt19937 rng(n);
  return make_question(rng, n).dump();
}

SeedResult seed_data_folder(const std::filesystem::path& data_dir, const SeedPlan& plan) {
  const auto start = std::chrono::steady_clock::now();
  std::filesystem::create_directories(data_dir);
  store::Database database((data_dir / "varnel.db").string(), 2);
  store::SqliteBankStore store(database);
  bank::BankService bank(store);
  std::mt19937 rng(plan.seed);
  SeedResult result;

  // A tree: 10 roots, then every further category under a random earlier one.
  std::vector<std::string> categories;
  // Runs parallel to categories and holds the position of each one's root, so that subtrees can be
  // counted without walking up the tree.
  std::vector<std::size_t> root_of;
  for (std::size_t i = 0; i < plan.categories; ++i) {
    json body = {{"name", pick(rng, kSubjects) + "专题" + std::to_string(i)}};
    // The size before the push is this category's own position, so a root counts as its own root.
    std::size_t root = categories.size();
    if (i >= 10) {
      // The parent is an earlier category, so its id and root are known already. If 12 goes under
      // 10 and 10 is under 3, root_of[10] is 3 and 12 gets 3 as well.
      const std::size_t parent = rng() % categories.size();
      body["parentId"] = categories[parent];
      root = root_of[parent];
    }
    auto created = bank.create_category(body);
    if (!created) throw std::runtime_error(created.error().message);
    categories.push_back((*created)["id"].get<std::string>());
    root_of.push_back(root);
    if (i < 10) result.root_categories.push_back(categories.back());
  }
  // The roots are the first ten categories, so their positions serve as indexes here. Each count
  // includes the root itself.
  std::vector<std::size_t> subtree(10, 0);
  for (auto r : root_of) ++subtree[r];
  std::sort(result.root_categories.begin(), result.root_categories.end(),
            [&](const std::string& a, const std::string& b) {
              auto index = [&](const std::string& id) {
                return std::find(categories.begin(), categories.end(), id) - categories.begin();
              };
              return subtree[index(a)] > subtree[index(b)];
            });

  std::vector<json> tags;
  static const char* kinds[] = {"knowledge", "source", "year", "exam"};
  for (std::size_t i = 0; i < plan.tags; ++i) {
    // The number at the end keeps the values distinct. Tags are not created on their own; they are
    // only attached to questions below.
    tags.push_back({{"kind", kinds[i % 4]}, {"value", pick(rng, kSubjects) + std::to_string(i)}});
  }

  // Seed only: the rows go in without the list indexes and the search index, which are built
  // once at the end (sorting every index once instead of inserting into it a million times).
  std::vector<std::string> deferred;
  {
    auto first = database.read();
    auto second = database.read();
    for (auto* lease : {&first, &second}) {
      (*lease)->exec("PRAGMA synchronous = OFF; PRAGMA cache_size = -262144");
    }
    auto& db = *first;
    // Indexes that SQLite makes itself for keys and UNIQUE have no SQL text and cannot be dropped,
    // so they are left out.
    auto listed = db.prepare(
        "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'questions' "
        "AND type IN ('index', 'trigger') AND sql IS NOT NULL");
    // Collected first and run after the loop, because a drop changes the sqlite_master table that
    // the SELECT is still reading.
    std::vector<std::string> drops;
    while (listed.step()) {
      drops.push_back("DROP " + listed.text(0) + " " + listed.text(1));
      deferred.push_back(listed.text(2));
    }
    for (const auto& drop : drops) db.exec(drop);
  }

  // Questions go in through importPaper batches (one transaction each), spread over papers.
  std::size_t made = 0;
  std::size_t paper_count = 0;
  while (made < plan.questions) {
    // With 10 500 questions and 1000 papers, each paper gets 10 and the last 500 go in as one
    // further batch. The minimum of 1 keeps the loop moving when there are fewer questions than
    // papers.
    const std::size_t batch = std::min<std::size_t>(
        plan.questions - made,
        paper_count < plan.papers
            ? std::max<std::size_t>(plan.questions / std::max<std::size_t>(plan.papers, 1), 1)
            : 1000);
    json questions = json::array();
    for (std::size_t i = 0; i < batch; ++i) {
      json q = make_question(rng, static_cast<std::uint32_t>(made + i));
      q["categoryId"] =
          rng() % 25 == 0 ? json(nullptr) : json(categories[rng() % categories.size()]);
      json qtags = json::array();
      // Draws 0 to 3 tags independently, so the same one can come up twice.
      for (std::uint32_t t = rng() % 4; t > 0; --t) qtags.push_back(tags[rng() % tags.size()]);
      q["tags"] = qtags;
      questions.push_back(std::move(q));
    }
    const bool is_paper = paper_count < plan.papers;
    json sections = json::array({{{"title", "一、选择题"}, {"questions", questions}}});
    auto imported = bank.import_paper(
        {{"title", is_paper ? "模拟试卷 " + std::to_string(paper_count + 1) : "seed batch"},
         {"sections", sections}});
    if (!imported) throw std::runtime_error(imported.error().message);
    // Beyond the planned number, a paper serves only to carry its batch through import_paper. It
    // is deleted again so that the number of papers stays as planned.
    if (!is_paper) {
      auto dropped = bank.delete_paper((*imported)["paperId"].get<std::string>(), "false");
      if (!dropped) throw std::runtime_error(dropped.error().message);
    }
    ++paper_count;
    made += batch;
  }
  // Papers left when there are fewer questions than papers.
  for (; paper_count < plan.papers; ++paper_count) {
    (void)bank.create_paper({{"title", "空白试卷 " + std::to_string(paper_count + 1)}});
  }
  {
    auto lease = database.write();
    auto& db = *lease.connection;
    store::Transaction tx(db, store::Transaction::Mode::immediate);
    // Brings back the triggers as well as the indexes. They did not run for the imported rows, so
    // the search index is rebuilt from the table and the counts are taken afresh.
    for (const auto& sql : deferred) db.exec(sql);
    db.exec("INSERT INTO question_search(question_search) VALUES ('rebuild')");
    store::recount_questions(db);
    tx.commit();
    // After the commit, since a checkpoint cannot run inside a transaction. It moves the
    // write-ahead log into the main file and empties it; ANALYZE gives the query planner its
    // statistics.
    db.exec("ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);");
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace varnel::bench
