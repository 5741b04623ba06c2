// PgBankStore: papers as a whole, and the sections and items that place questions in them. Every
// change to a paper's structure moves the paper's updated_at.
#include <set>
#include <unordered_map>

#include "core/random.h"
#include "store/pg_bank_rows.h"
#include "store/pg_bank_store.h"
#include "store/pg_transaction.h"
#include "store/question_query_sql.h"

namespace varnel::store {

namespace {

// read_paper reads these by position, so the order here and the indexes there must change
// together.
constexpr const char* kPaperColumns =
    "id, title, description, time_limit, total_score, status, created_at, updated_at";

// Description, time limit and total score may be NULL and go through the optional readers; the
// other columns are read as plain text.
json read_paper(const PgResult& r, int row) {
  return {{"id", r.text(row, 0)},
          {"title", r.text(row, 1)},
          {"description", pg_optional_text(r, row, 2)},
          {"timeLimit", pg_optional_number(r, row, 3)},
          {"totalScore", pg_optional_number(r, row, 4)},
          {"status", r.text(row, 5)},
          {"createdAt", r.text(row, 6)},
          {"updatedAt", r.text(row, 7)}};
}

// Callers take an empty answer to mean that the section does not exist, so one query gives both
// the existence check and the paper to touch.
std::optional<std::string> paper_of_section(PgConnection& db, const std::string& section_id) {
  return pg_text_of(db, "SELECT paper_id FROM paper_sections WHERE id = $1", section_id);
}

// Items do not store their paper, so it is found through their section.
std::optional<std::string> paper_of_item(PgConnection& db, const std::string& item_id) {
  return pg_text_of(
      db,
      "SELECT s.paper_id FROM paper_items i JOIN paper_sections s ON s.id = i.section_id "
      "WHERE i.id = $1",
      item_id);
}

// Gives the place for an item appended to the section, from the highest sort_order there.
double next_item_order(PgConnection& db, const std::string& section_id) {
  return pg_next_order(db, "SELECT max(sort_order) FROM paper_items WHERE section_id = $1",
                       section_id);
}

// What differs between reordering sections and reordering items, so that reorder() can serve both.
// The statements must keep the parameter order described on each field.
struct ReorderRule {
  // $1 is a member's id; answers the id of what contains it.
  const char* owner_sql;
  // $1 is the owner's id; answers the ids of all its members.
  const char* members_sql;
  // $1 is a member's id and $2 its new position.
  const char* update_sql;
  // Message for a first id that matches no member.
  const char* not_found;
  // Message for an empty, incomplete, repeated or foreign list of ids.
  const char* wrong_set;
};

// Answers the owner of the reordered members once they are renumbered in the given order.
Result<std::string> reorder(PgConnection& db, const std::vector<std::string>& ids,
                            const ReorderRule& rule) {
  // The owner is found through the first id, so an empty list has nothing to start from.
  if (ids.empty()) return make_error(ErrorKind::bad_request, rule.wrong_set);
  // Only the first id is looked up. The others are covered by the set comparison below, where an
  // id from another owner or an unknown one makes the sets differ.
  auto owner = pg_text_of(db, rule.owner_sql, ids.front());
  if (!owner) return make_error(ErrorKind::not_found, rule.not_found);
  std::set<std::string> members;
  auto rows = db.exec(rule.members_sql, {*owner});
  for (int row = 0; row < rows.rows(); ++row) members.insert(rows.text(row, 0));
  const std::set<std::string> given(ids.begin(), ids.end());
  // The sizes catch repeats, which a set hides: for members a and b, the list a, b, a gives an
  // equal set but 2 is not 3. The list a alone passes the size test and fails the comparison.
  if (given.size() != ids.size() || given != members) {
    return make_error(ErrorKind::bad_request, rule.wrong_set);
  }
  // Positions are rewritten from zero as 0, 1, 2, which also closes gaps left by earlier
  // deletions.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    db.exec(rule.update_sql, {ids[i], static_cast<double>(i)});
  }
  return std::move(*owner);
}

}  // namespace

Result<json> PgBankStore::papers() {
  return pg_guarded([&]() -> Result<json> {
    auto db = database_.connection();
    // Most recently changed first; id settles ties so the order stays stable between calls.
    auto rows = db->exec(std::string("SELECT ") + kPaperColumns +
                         " FROM papers ORDER BY updated_at DESC, id");
    json out = json::array();
    for (int row = 0; row < rows.rows(); ++row) out.push_back(read_paper(rows, row));
    return out;
  });
}

Result<json> PgBankStore::paper(const std::string& id) {
  return pg_guarded([&]() -> Result<json> {
    auto db = database_.connection();
    // The paper, its sections and its items come from three queries. One snapshot keeps a
    // concurrent write from showing items of a state that the sections do not match.
    PgTransaction tx(*db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    auto head =
        db->exec(std::string("SELECT ") + kPaperColumns + " FROM papers WHERE id = $1", {id});
    // Returning here leaves the transaction uncommitted; its destructor rolls back, and only then
    // does the lease, declared before it, go back to the pool.
    if (head.rows() == 0) return make_error(ErrorKind::not_found, "试卷不存在");
    json paper = read_paper(head, 0);
    json sections = json::array();
    // Maps a section id to its position in the array. Positions stay valid while the array grows,
    // where pointers to its elements might not.
    std::unordered_map<std::string, std::size_t> section_index;
    auto section_rows = db->exec(
        "SELECT id, title, description FROM paper_sections WHERE paper_id = $1 "
        "ORDER BY sort_order, seq",
        {id});
    for (int row = 0; row < section_rows.rows(); ++row) {
      json section = {{"id", section_rows.text(row, 0)},
                      {"title", section_rows.text(row, 1)},
                      {"items", json::array()}};
      // A NULL description leaves the key out instead of sending null.
      if (!section_rows.is_null(row, 2)) section["description"] = section_rows.text(row, 2);
      // Must come before the push_back: the current size is the index that the new section is
      // about to get.
      section_index[section_rows.text(row, 0)] = sections.size();
      sections.push_back(std::move(section));
    }
    // Four item columns come first, so the question's own columns start at index 4, the offset
    // given to pg_read_question. The LEFT JOIN keeps questions that have no category.
    auto items = db->exec(std::string("SELECT i.id, i.section_id, i.question_id, i.score, ") +
                              kQuestionColumns +
                              " FROM paper_items i JOIN paper_sections s ON s.id = i.section_id "
                              "JOIN questions q ON q.id = i.question_id "
                              "LEFT JOIN categories c ON c.id = q.category_id "
                              "WHERE s.paper_id = $1 ORDER BY i.sort_order, i.seq",
                          {id});
    for (int row = 0; row < items.rows(); ++row) {
      // Rows are sorted by item order across the whole paper, not by section. Appending each to
      // its own section still leaves every section in the right order.
      const auto found = section_index.find(items.text(row, 1));
      if (found == section_index.end()) continue;
      sections[found->second]["items"].push_back({{"id", items.text(row, 0)},
                                                  {"sectionId", items.text(row, 1)},
                                                  {"questionId", items.text(row, 2)},
                                                  {"score", pg_optional_number(items, row, 3)},
                                                  {"question", pg_read_question(items, row, 4)}});
    }
    tx.commit();
    paper["sections"] = std::move(sections);
    return paper;
  });
}

Result<std::string> PgBankStore::create_paper(const PaperFields& paper) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::string> {
    std::string id = new_record_id();
    // A missing title is stored as empty text and a missing status as draft, while missing
    // description, time limit and total score become NULL. $7 fills both timestamps.
    scope.db().exec(
        "INSERT INTO papers (id, title, description, time_limit, total_score, status, created_at, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $7)",
        {id, paper.title.value_or(""), paper.description, paper.time_limit, paper.total_score,
         paper.status.value_or("draft"), scope.now()});
    return id;
  });
}

Status PgBankStore::update_paper(const std::string& id, const PaperFields& paper) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    // Each nullable field has a flag that wins over its value: clear_time_limit with a time_limit
    // of 60 stores NULL. Without the flag, an empty value keeps what is stored and 60 replaces it.
    // Title and status have no flag, so they can be changed but not cleared.
    auto changed = scope.db().exec(
        "UPDATE papers SET title = coalesce($2::text, title), "
        "description = CASE WHEN $3::boolean THEN NULL ELSE coalesce($4::text, description) END, "
        "time_limit = CASE WHEN $5::boolean THEN NULL "
        "ELSE coalesce($6::double precision, time_limit) END, "
        "total_score = CASE WHEN $7::boolean THEN NULL "
        "ELSE coalesce($8::double precision, total_score) END, "
        "status = coalesce($9::text, status), updated_at = $10 WHERE id = $1",
        {id, paper.title, paper.clear_description, paper.description, paper.clear_time_limit,
         paper.time_limit, paper.clear_total_score, paper.total_score, paper.status, scope.now()});
    // The update itself is the existence check: no matched row means no such paper.
    if (changed.affected() == 0) return make_error(ErrorKind::not_found, "试卷不存在");
    return ok_status();
  });
}

Status PgBankStore::delete_paper(const std::string& id, bool with_questions) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    if (!pg_exists(db, "papers", id)) return make_error(ErrorKind::not_found, "试卷不存在");
    // Must run before the paper is deleted, because the questions are found through its sections
    // and items. The statement selects by this paper alone and does not ask whether another paper
    // places the same question.
    if (with_questions) {
      db.exec(
          "DELETE FROM questions WHERE id IN (SELECT i.question_id FROM paper_items i "
          "JOIN paper_sections s ON s.id = i.section_id WHERE s.paper_id = $1)",
          {id});
    }
    db.exec("DELETE FROM papers WHERE id = $1", {id});
    return ok_status();
  });
}

Result<std::string> PgBankStore::import_paper(const std::string& title,
                                              const std::vector<ImportSection>& sections) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    std::string paper_id = new_record_id();
    // The paper row goes in first, then each section, then each question ahead of the item that
    // refers to it, so every id exists before it is used. An imported paper starts as a draft.
    db.exec(
        "INSERT INTO papers (id, title, status, created_at, updated_at) "
        "VALUES ($1, $2, 'draft', $3, $3)",
        {paper_id, title, scope.now()});
    for (std::size_t s = 0; s < sections.size(); ++s) {
      const std::string section_id = new_record_id();
      // The position in the input becomes the sort_order, so the first section gets 0 and the
      // second 1.
      db.exec(
          "INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES ($1, $2, $3, $4)",
          {section_id, paper_id, sections[s].title, static_cast<double>(s)});
      for (std::size_t i = 0; i < sections[s].questions.size(); ++i) {
        // Each imported question becomes a new row in the bank, and the id answered here ties the
        // item to it.
        const auto question_id = pg_insert_question(db, sections[s].questions[i], scope.now());
        // Items are numbered from 0 again in each section, and no score is given.
        db.exec(
            "INSERT INTO paper_items (id, section_id, question_id, sort_order) "
            "VALUES ($1, $2, $3, $4)",
            {new_record_id(), section_id, question_id, static_cast<double>(i)});
      }
    }
    return paper_id;
  });
}

Result<std::string> PgBankStore::create_section(const std::string& paper_id,
                                                const std::string& title) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    // Checked first so that an unknown paper answers not_found and nothing is inserted.
    if (!pg_exists(db, "papers", paper_id)) return make_error(ErrorKind::not_found, "试卷不存在");
    std::string id = new_record_id();
    // The new section goes after the paper's existing ones.
    const double order = pg_next_order(
        db, "SELECT max(sort_order) FROM paper_sections WHERE paper_id = $1", paper_id);
    db.exec("INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES ($1, $2, $3, $4)",
            {id, paper_id, title, order});
    scope.touch_paper(paper_id);
    return id;
  });
}

Status PgBankStore::update_section(const std::string& id, const SectionFields& fields) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    // NULL parameters keep the stored values. There is no clear flag here, so a description can be
    // replaced, also by empty text, but not set back to NULL.
    db.exec(
        "UPDATE paper_sections SET title = coalesce($2::text, title), "
        "description = coalesce($3::text, description), "
        "sort_order = coalesce($4::double precision, sort_order) WHERE id = $1",
        {id, fields.title, fields.description, fields.sort_order});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status PgBankStore::delete_section(const std::string& id) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    // Must be read before the delete: afterwards no row is left to tell which paper to touch.
    auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    db.exec("DELETE FROM paper_sections WHERE id = $1", {id});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status PgBankStore::reorder_sections(const std::vector<std::string>& ids) {
  // The owner of a section is its paper, so reorder() answers the paper's id directly.
  static constexpr ReorderRule kRule = {"SELECT paper_id FROM paper_sections WHERE id = $1",
                                        "SELECT id FROM paper_sections WHERE paper_id = $1",
                                        "UPDATE paper_sections SET sort_order = $2 WHERE id = $1",
                                        "题块不存在",
                                        "sectionIds 必须恰好列出该试卷的全部题块，且不能重复"};
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto paper_id = reorder(scope.db(), ids, kRule);
    // The error from reorder() is passed on unchanged and the paper is not touched.
    if (!paper_id) return paper_id.error();
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Result<std::string> PgBankStore::add_item(const std::string& section_id,
                                          const std::string& question_id,
                                          std::optional<double> score) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    // The section yields the paper to touch, and the question is checked separately so that each
    // missing id gets its own message.
    auto paper_id = paper_of_section(db, section_id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    if (!pg_exists(db, "questions", question_id)) {
      return make_error(ErrorKind::not_found, "题目不存在");
    }
    std::string id = new_record_id();
    // The order is worked out while the arguments are built, before the insert, so the new item
    // does not count itself. An empty score is stored as NULL.
    db.exec(
        "INSERT INTO paper_items (id, section_id, question_id, score, sort_order) "
        "VALUES ($1, $2, $3, $4, $5)",
        {id, section_id, question_id, score, next_item_order(db, section_id)});
    scope.touch_paper(std::move(*paper_id));
    return id;
  });
}

Status PgBankStore::update_item(const std::string& id, const ItemFields& fields) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    // Stays empty when neither an order nor a section is given, and the update then keeps the
    // stored order.
    std::optional<double> order = fields.sort_order;
    // Naming a section overrides a sort_order sent along with it. This holds even when it is the
    // section the item is already in: the item moves to the end.
    if (fields.section_id) {
      const auto target_paper = paper_of_section(db, *fields.section_id);
      if (!target_paper) return make_error(ErrorKind::not_found, "题块不存在");
      // An item may change section only within its paper, so touching that one paper below covers
      // both the old and the new section.
      if (*target_paper != *paper_id) {
        return make_error(ErrorKind::invalid, "sectionId: 不能把题目移到另一份试卷的题块");
      }
      // A moved item goes to the end of its new section.
      order = next_item_order(db, *fields.section_id);
    }
    // clear_score wins over a score given with it; an empty score without the flag keeps the
    // stored one. Order and section likewise change only when their parameter is not NULL.
    db.exec(
        "UPDATE paper_items SET score = CASE WHEN $2::boolean THEN NULL "
        "ELSE coalesce($3::double precision, score) END, "
        "sort_order = coalesce($4::double precision, sort_order), "
        "section_id = coalesce($5::text, section_id) WHERE id = $1",
        {id, fields.clear_score, fields.score, order, fields.section_id});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status PgBankStore::delete_item(const std::string& id) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    // Read before the delete, since the path from item to paper goes through the row about to be
    // removed.
    auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    db.exec("DELETE FROM paper_items WHERE id = $1", {id});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status PgBankStore::reorder_items(const std::vector<std::string>& ids) {
  // The owner of an item is its section, so the list must cover one section, not the whole paper.
  static constexpr ReorderRule kRule = {"SELECT section_id FROM paper_items WHERE id = $1",
                                        "SELECT id FROM paper_items WHERE section_id = $1",
                                        "UPDATE paper_items SET sort_order = $2 WHERE id = $1",
                                        "试卷条目不存在",
                                        "itemIds 必须恰好列出该题块的全部题目，且不能重复"};
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto section_id = reorder(scope.db(), ids, kRule);
    if (!section_id) return section_id.error();
    // reorder() answers a section id here, so one more lookup is needed to reach the paper whose
    // updated_at moves.
    auto paper_id = paper_of_section(scope.db(), *section_id);
    if (paper_id) scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

}  // namespace varnel::store
