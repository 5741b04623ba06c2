// SqliteBankStore: a paper's sections and the items that place questions in them. Every change
// moves the paper's updated_at.
#include <set>

#include "core/random.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_rows.h"
#include "store/write_transaction.h"

namespace varnel::store {

namespace {

// Serves as both the existence check and the way to the paper that must be touched: an empty
// result means there is no such section.
std::optional<std::string> paper_of_section(Connection& db, const std::string& section_id) {
  return text_of(db, "SELECT paper_id FROM paper_sections WHERE id = ?1", section_id);
}

// An item row holds only its section, so the paper is reached through the join.
std::optional<std::string> paper_of_item(Connection& db, const std::string& item_id) {
  return text_of(
      db,
      "SELECT s.paper_id FROM paper_items i JOIN paper_sections s ON s.id = i.section_id "
      "WHERE i.id = ?1",
      item_id);
}

// For a section without items, max() still yields one row, holding NULL, and that is what
// next_order gets to work from.
double next_item_order(Connection& db, const std::string& section_id) {
  return next_order(db, "SELECT max(sort_order) FROM paper_items WHERE section_id = ?1",
                    section_id);
}

// The SQL and texts that make one reorder: the members of one owner, given in full.
struct ReorderRule {
  // ?1 is the member's id; the single column returned is the owner's id.
  const char* owner_sql;    // the owner of one member
  // ?1 is the owner's id as owner_sql returned it.
  const char* members_sql;  // every member of one owner
  // ?1 is the member's id and ?2 its new position, as reorder() binds them.
  const char* update_sql;   // sets one member's sort order
  // Answered when the first id given has no owner, which means it does not exist.
  const char* not_found;
  // Answered for an empty list, a repeated id, a missing member or an id that belongs elsewhere.
  const char* wrong_set;
};

// Answers the owner of the reordered members once they are renumbered in the given order.
Result<std::string> reorder(Connection& db, const std::vector<std::string>& ids,
                            const ReorderRule& rule) {
  // Must come first: front() below is undefined on an empty vector.
  if (ids.empty()) return make_error(ErrorKind::bad_request, rule.wrong_set);
  // The first id alone picks the owner. The others need no lookup, since an id from another owner
  // makes the set comparison below fail.
  auto owner = text_of(db, rule.owner_sql, ids.front());
  if (!owner) return make_error(ErrorKind::not_found, rule.not_found);
  std::set<std::string> members;
  {
    auto stmt = db.prepare(rule.members_sql);
    stmt.bind(1, *owner);
    while (stmt.step()) members.insert(stmt.text(0));
  }
  // Both tests are needed. For members {a, b}, the list [a, b, a] gives an equal set and only the
  // size test (2 against 3) refuses it; the list [a] has the right size and only the comparison
  // refuses it.
  const std::set<std::string> given(ids.begin(), ids.end());
  if (given.size() != ids.size() || given != members) {
    return make_error(ErrorKind::bad_request, rule.wrong_set);
  }
  auto update = db.prepare(rule.update_sql);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Positions restart from zero: [c, a, b] stores c = 0, a = 1, b = 2. The cast picks the double
    // overload of bind, as a size_t would be ambiguous between the numeric ones.
    update.bind(1, ids[i]).bind(2, static_cast<double>(i)).run();
  }
  return std::move(*owner);
}

}  // namespace

// Places the new section by the largest sort_order within its paper and answers the section's id.
Result<std::string> SqliteBankStore::create_section(const std::string& paper_id,
                                                    const std::string& title) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    if (!exists(db, "papers", paper_id)) return make_error(ErrorKind::not_found, "试卷不存在");
    std::string id = new_record_id();
    const double order =
        next_order(db, "SELECT max(sort_order) FROM paper_sections WHERE paper_id = ?1", paper_id);
    db.prepare(
          "INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, id)
        .bind(2, paper_id)
        .bind(3, title)
        .bind(4, order)
        .run();
    scope.touch_paper(paper_id);
    return id;
  });
}

// Fields left out are bound as NULL, and coalesce then keeps the stored column. The paper is
// looked up first because its id is needed for touch_paper as well as for the not-found answer.
Status SqliteBankStore::update_section(const std::string& id, const SectionFields& fields) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    auto stmt = db.prepare(
        "UPDATE paper_sections SET title = coalesce(?2, title), "
        "description = coalesce(?3, description), sort_order = coalesce(?4, sort_order) "
        "WHERE id = ?1");
    stmt.bind(1, id).bind(2, fields.title).bind(3, fields.description).bind(4, fields.sort_order);
    stmt.run();
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status SqliteBankStore::delete_section(const std::string& id) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    // Has to be read before the DELETE, since the section's row is what links it to the paper.
    auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    db.prepare("DELETE FROM paper_sections WHERE id = ?1").bind(1, id).run();
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status SqliteBankStore::reorder_sections(const std::vector<std::string>& ids) {
  // The owner here is the paper, so reorder() answers the very id that touch_paper needs.
  static constexpr ReorderRule kRule = {"SELECT paper_id FROM paper_sections WHERE id = ?1",
                                        "SELECT id FROM paper_sections WHERE paper_id = ?1",
                                        "UPDATE paper_sections SET sort_order = ?2 WHERE id = ?1",
                                        "题块不存在",
                                        "sectionIds 必须恰好列出该试卷的全部题块，且不能重复"};
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto paper_id = reorder(scope.db(), ids, kRule);
    // A refused list is passed on as it is, and the paper's updated_at stays untouched.
    if (!paper_id) return paper_id.error();
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

// The section gives the paper to touch, and the question must already exist. Without a score the
// item stores NULL. The new id is answered only after the paper has been touched.
Result<std::string> SqliteBankStore::add_item(const std::string& section_id,
                                              const std::string& question_id,
                                              std::optional<double> score) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    auto paper_id = paper_of_section(db, section_id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    if (!exists(db, "questions", question_id)) {
      return make_error(ErrorKind::not_found, "题目不存在");
    }
    std::string id = new_record_id();
    db.prepare(
          "INSERT INTO paper_items (id, section_id, question_id, score, sort_order) "
          "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, id)
        .bind(2, section_id)
        .bind(3, question_id)
        .bind(4, score)
        .bind(5, next_item_order(db, section_id))
        .run();
    scope.touch_paper(std::move(*paper_id));
    return id;
  });
}

Status SqliteBankStore::update_item(const std::string& id, const ItemFields& fields) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    // Empty means that the item keeps its position.
    std::optional<double> order = fields.sort_order;
    // Giving a section replaces any sort order the caller sent, even when it names the section the
    // item is already in.
    if (fields.section_id) {
      const auto target_paper = paper_of_section(db, *fields.section_id);
      if (!target_paper) return make_error(ErrorKind::not_found, "题块不存在");
      // Items move only within one paper, which is why touching a single paper at the end is
      // enough.
      if (*target_paper != *paper_id) {
        return make_error(ErrorKind::invalid, "sectionId: 不能把题目移到另一份试卷的题块");
      }
      // A moved item goes to the end of its new section.
      order = next_item_order(db, *fields.section_id);
    }
    // The clear flag wins over a score: ?2 = 1 stores NULL even if ?3 is 5. With ?2 = 0, a NULL ?3
    // keeps the old score and a 5 replaces it.
    auto stmt = db.prepare(
        "UPDATE paper_items SET score = CASE WHEN ?2 THEN NULL ELSE coalesce(?3, score) END, "
        "sort_order = coalesce(?4, sort_order), section_id = coalesce(?5, section_id) "
        "WHERE id = ?1");
    stmt.bind(1, id).bind(2, fields.clear_score ? 1 : 0).bind(3, fields.score);
    stmt.bind(4, order).bind(5, fields.section_id);
    stmt.run();
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status SqliteBankStore::delete_item(const std::string& id) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    // Read before the DELETE, as the join to the paper starts from the item's own row.
    auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    db.prepare("DELETE FROM paper_items WHERE id = ?1").bind(1, id).run();
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status SqliteBankStore::reorder_items(const std::vector<std::string>& ids) {
  // The owner is the section, so the list must cover one section in full, not the whole paper.
  static constexpr ReorderRule kRule = {"SELECT section_id FROM paper_items WHERE id = ?1",
                                        "SELECT id FROM paper_items WHERE section_id = ?1",
                                        "UPDATE paper_items SET sort_order = ?2 WHERE id = ?1",
                                        "试卷条目不存在",
                                        "itemIds 必须恰好列出该题块的全部题目，且不能重复"};
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto section_id = reorder(scope.db(), ids, kRule);
    if (!section_id) return section_id.error();
    // reorder() answered a section id, so one more lookup is needed to find the paper to touch.
    auto paper_id = paper_of_section(scope.db(), *section_id);
    if (paper_id) scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

}  // namespace varnel::store
