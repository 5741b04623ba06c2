// SqliteBankStore: papers as a whole: listing, reading with their structure, writing, import.
#include <unordered_map>

#include "core/random.h"
#include "store/question_query_sql.h"
#include "store/question_rows.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_rows.h"
#include "store/write_transaction.h"

namespace varnel::store {

namespace {

// read_paper reads these by position, so both must change together.
constexpr const char* kPaperColumns =
    "id, title, description, time_limit, total_score, status, created_at, updated_at";

// Expects kPaperColumns as the first eight columns of the row. Description, time limit and total
// score go through the optional readers because those columns can be NULL.
json read_paper(const Statement& stmt) {
  return {{"id", stmt.text(0)},
          {"title", stmt.text(1)},
          {"description", optional_text(stmt, 2)},
          {"timeLimit", optional_number(stmt, 3)},
          {"totalScore", optional_number(stmt, 4)},
          {"status", stmt.text(5)},
          {"createdAt", stmt.text(6)},
          {"updatedAt", stmt.text(7)}};
}

}  // namespace

// Most recently updated papers come first, with id settling ties so that the order is stable.
// Sections and items are left out; paper() reads those.
Result<json> SqliteBankStore::papers() {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // The text comes out the same on each call, so it keeps hitting one entry of the connection's
    // statement cache.
    auto stmt = db->cached(std::string("SELECT ") + kPaperColumns +
                           " FROM papers ORDER BY updated_at DESC, id");
    json out = json::array();
    while (stmt.step()) out.push_back(read_paper(stmt));
    return out;
  });
}

// Builds the paper from three queries: its own row, its sections, then the items of all sections
// at once, which are sorted into the sections in memory instead of running one query per section.
Result<json> SqliteBankStore::paper(const std::string& id) {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // Holds one snapshot for the three queries. Without it, a write committed between them could
    // pair the sections of one state with the items of another.
    Transaction tx(*db, Transaction::Mode::deferred);
    auto head = db->prepare(std::string("SELECT ") + kPaperColumns + " FROM papers WHERE id = ?1");
    head.bind(1, id);
    if (!head.step()) return make_error(ErrorKind::not_found, "试卷不存在");
    json paper = read_paper(head);
    json sections = json::array();
    // Maps a section id to its position in the array. A position stays valid while the array
    // grows, which a pointer to an element would not.
    std::unordered_map<std::string, std::size_t> section_index;
    auto section_stmt = db->prepare(
        "SELECT id, title, description FROM paper_sections WHERE paper_id = ?1 "
        "ORDER BY sort_order, rowid");
    section_stmt.bind(1, id);
    while (section_stmt.step()) {
      json section = {
          {"id", section_stmt.text(0)}, {"title", section_stmt.text(1)}, {"items", json::array()}};
      // The key is left out altogether when the column is NULL.
      if (!section_stmt.is_null(2)) section["description"] = section_stmt.text(2);
      // Taken before the push_back, so the size is the index the section is about to get: 0 for
      // the first, 1 for the second.
      section_index[section_stmt.text(0)] = sections.size();
      sections.push_back(std::move(section));
    }
    // Items of different sections come interleaved, but each section still receives its own in
    // order: x (A, 0), y (B, 0), z (A, 1) gives A the items x, z. The LEFT JOIN keeps questions
    // without a category, which an inner join would drop.
    auto items = db->prepare(std::string("SELECT i.id, i.section_id, i.question_id, i.score, ") +
                             kQuestionColumns +
                             " FROM paper_items i JOIN paper_sections s ON s.id = i.section_id "
                             "JOIN questions q ON q.id = i.question_id "
                             "LEFT JOIN categories c ON c.id = q.category_id "
                             "WHERE s.paper_id = ?1 ORDER BY i.sort_order, i.rowid");
    items.bind(1, id);
    while (items.step()) {
      const auto found = section_index.find(items.text(1));
      if (found == section_index.end()) continue;
      // The four item columns come first in the SELECT, so the question's columns start at index
      // 4.
      sections[found->second]["items"].push_back({{"id", items.text(0)},
                                                  {"sectionId", items.text(1)},
                                                  {"questionId", items.text(2)},
                                                  {"score", optional_number(items, 3)},
                                                  {"question", read_question(items, 4)}});
    }
    tx.commit();
    paper["sections"] = std::move(sections);
    return paper;
  });
}

// An absent title is stored as an empty string and an absent status as draft; the other absent
// fields become NULL. Both timestamps share ?7, so a new paper starts with them equal.
Result<std::string> SqliteBankStore::create_paper(const PaperFields& paper) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::string> {
    std::string id = new_record_id();
    auto stmt = scope.db().prepare(
        "INSERT INTO papers (id, title, description, time_limit, total_score, status, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
    stmt.bind(1, id).bind(2, paper.title.value_or("")).bind(3, paper.description);
    stmt.bind(4, paper.time_limit).bind(5, paper.total_score);
    stmt.bind(6, paper.status.value_or("draft")).bind(7, scope.now());
    stmt.run();
    return id;
  });
}

Status SqliteBankStore::update_paper(const std::string& id, const PaperFields& paper) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    // Three columns may be emptied, and since NULL already means "not sent", each has a clear flag
    // that wins over the value. For the time limit, ?5 = 1 stores NULL even if ?6 is 90, while ?5
    // = 0 with a NULL ?6 keeps the old limit.
    auto stmt = scope.db().prepare(
        "UPDATE papers SET title = coalesce(?2, title), "
        "description = CASE WHEN ?3 THEN NULL ELSE coalesce(?4, description) END, "
        "time_limit = CASE WHEN ?5 THEN NULL ELSE coalesce(?6, time_limit) END, "
        "total_score = CASE WHEN ?7 THEN NULL ELSE coalesce(?8, total_score) END, "
        "status = coalesce(?9, status), updated_at = ?10 WHERE id = ?1");
    stmt.bind(1, id).bind(2, paper.title).bind(3, paper.clear_description ? 1 : 0);
    stmt.bind(4, paper.description).bind(5, paper.clear_time_limit ? 1 : 0);
    stmt.bind(6, paper.time_limit).bind(7, paper.clear_total_score ? 1 : 0);
    stmt.bind(8, paper.total_score).bind(9, paper.status).bind(10, scope.now());
    stmt.run();
    // No lookup is made beforehand; an UPDATE that matched no row is what shows that the paper is
    // missing.
    if (scope.db().changes() == 0) return make_error(ErrorKind::not_found, "试卷不存在");
    return ok_status();
  });
}

Status SqliteBankStore::delete_paper(const std::string& id, bool with_questions) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    if (!exists(db, "papers", id)) return make_error(ErrorKind::not_found, "试卷不存在");
    // Must run before the paper is deleted, because the subquery finds the questions through its
    // sections and items. It looks at this paper alone, so a question that another paper also
    // holds is deleted too.
    if (with_questions) {
      db.prepare(
            "DELETE FROM questions WHERE id IN (SELECT i.question_id FROM paper_items i "
            "JOIN paper_sections s ON s.id = i.section_id WHERE s.paper_id = ?1)")
          .bind(1, id)
          .run();
    }
    db.prepare("DELETE FROM papers WHERE id = ?1").bind(1, id).run();
    return ok_status();
  });
}

// Writes the paper, its sections, their questions and the linking items in one transaction and
// answers the paper's id. Parents are inserted before the rows that refer to them.
Result<std::string> SqliteBankStore::import_paper(const std::string& title,
                                                  const std::vector<ImportSection>& sections) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    std::string paper_id = new_record_id();
    db.prepare(
          "INSERT INTO papers (id, title, status, created_at, updated_at) "
          "VALUES (?1, ?2, 'draft', ?3, ?3)")
        .bind(1, paper_id)
        .bind(2, title)
        .bind(3, scope.now())
        .run();
    // Both inserts are prepared once and reused, as run() resets a statement for its next
    // bindings.
    auto section_insert = db.prepare(
        "INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES (?1, ?2, ?3, ?4)");
    auto item_insert = db.prepare(
        "INSERT INTO paper_items (id, section_id, question_id, sort_order) "
        "VALUES (?1, ?2, ?3, ?4)");
    // List positions become the sort orders, and items count from 0 again in each section: the
    // second question of the third section gets item order 1 under section order 2.
    for (std::size_t s = 0; s < sections.size(); ++s) {
      const std::string section_id = new_record_id();
      section_insert.bind(1, section_id).bind(2, paper_id).bind(3, sections[s].title);
      section_insert.bind(4, static_cast<double>(s)).run();
      for (std::size_t i = 0; i < sections[s].questions.size(); ++i) {
        // Creates the question and yields the id that the item below links to.
        const auto question_id = insert_question(db, sections[s].questions[i], scope.now());
        item_insert.bind(1, new_record_id()).bind(2, section_id).bind(3, question_id);
        item_insert.bind(4, static_cast<double>(i)).run();
      }
    }
    return paper_id;
  });
}

}  // namespace varnel::store
