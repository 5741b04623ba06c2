// SqlBankStore: a paper's sections and the items that place questions in them. Every change
// moves the paper's updated_at.
#include <set>

#include "core/random.h"
#include "store/sql_bank_store.h"

namespace varnel::store {

namespace {

// Changes the sections and items of a paper while treating the paper as the unit that carries the
// revision. A write first works out which paper the given section or item belongs to, then hands
// the caller's base revision to claim_revision, and changes rows only once that has succeeded.
// touch_paper closes the write with the same paper id. Both reorder methods share one routine,
// steered by a ReorderRule that supplies the SQL and the error texts. papers_using stands apart as
// a read that counts papers across questions.
std::optional<std::string> paper_of_section(SqlSession& db, const std::string& section_id) {
  return first_text(db, "SELECT paper_id FROM paper_sections WHERE id = $1", section_id);
}

// An item stores its section and not its paper, hence the join. No value means that the item was
// not found.
std::optional<std::string> paper_of_item(SqlSession& db, const std::string& item_id) {
  return first_text(
      db,
      "SELECT s.paper_id FROM paper_items i JOIN paper_sections s ON s.id = i.section_id "
      "WHERE i.id = $1",
      item_id);
}

// A new or moved item goes after the last item of its section.
double next_item_order(SqlSession& db, const std::string& section_id) {
  return next_sort_order(db, "SELECT max(sort_order) FROM paper_items WHERE section_id = $1",
                         section_id);
}

// The SQL and texts that make one reorder: the members of one owner, given in full.
struct ReorderRule {
  const char* owner_sql;    // the owner of one member
  const char* members_sql;  // every member of one owner
  const char* update_sql;   // sets one member's sort order
  // Text of the error given when the first id has no owner.
  const char* not_found;
  // Text of the error given when the list is empty, repeats an id, leaves a member out or names a
  // stranger.
  const char* wrong_set;
};

// Sections belong to a paper, so reorder answers a paper id under this rule.
constexpr ReorderRule kSectionOrder = {"SELECT paper_id FROM paper_sections WHERE id = $1",
                                       "SELECT id FROM paper_sections WHERE paper_id = $1",
                                       "UPDATE paper_sections SET sort_order = $2 WHERE id = $1",
                                       "题块不存在",
                                       "sectionIds 必须恰好列出该试卷的全部题块，且不能重复"};

// Items belong to a section, so reorder answers a section id here, and the caller has one more
// step to reach the paper.
constexpr ReorderRule kItemOrder = {"SELECT section_id FROM paper_items WHERE id = $1",
                                    "SELECT id FROM paper_items WHERE section_id = $1",
                                    "UPDATE paper_items SET sort_order = $2 WHERE id = $1",
                                    "试卷条目不存在",
                                    "itemIds 必须恰好列出该题块的全部题目，且不能重复"};

// Answers the owner of the reordered members once they are renumbered in the given order.
Result<std::string> reorder(SqlSession& db, const std::vector<std::string>& ids,
                            const ReorderRule& rule) {
  // The owner is found through the first id, so an empty list has to be refused before ids.front()
  // is read.
  if (ids.empty()) return make_error(ErrorKind::bad_request, rule.wrong_set);
  // Only the first id is looked up. An id from another owner is caught later, when the sets are
  // compared.
  auto owner = first_text(db, rule.owner_sql, ids.front());
  if (!owner) return make_error(ErrorKind::not_found, rule.not_found);
  std::set<std::string> members;
  {
    auto rows = db.query(rule.members_sql, {*owner});
    while (rows->next()) members.insert(rows->text(0));
  }
  const std::set<std::string> given(ids.begin(), ids.end());
  // The size test finds repeats and the set comparison finds missing or foreign ids. With members
  // a, b and c, the list a, b, b shrinks to two entries and fails, and so do a, b and a, b, x; c,
  // a, b passes.
  if (given.size() != ids.size() || given != members) {
    return make_error(ErrorKind::bad_request, rule.wrong_set);
  }
  // Positions become the new orders, starting at 0: c, a, b gives c 0, a 1 and b 2. Fractional
  // orders set earlier through an update are replaced. The checks come first so that a refused
  // list changes no row.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    db.exec(rule.update_sql, {ids[i], static_cast<double>(i)});
  }
  return std::move(*owner);
}

}  // namespace

// Answers the id of the new section, which is placed by the highest sort order its paper already
// has.
Result<std::string> SqlBankStore::create_section(const std::string& paper_id,
                                                 const std::string& title,
                                                 std::optional<std::int64_t> base_revision) {
  return write([&](SqlWrite& scope) -> Result<std::string> {
    auto& db = scope.db();
    if (!row_exists(db, "papers", paper_id)) return make_error(ErrorKind::not_found, "试卷不存在");
    // A failed claim ends the write here, before the section is inserted.
    if (auto claimed = claim_revision(scope, Revisioned::paper, paper_id, base_revision);
        !claimed) {
      return claimed.error();
    }
    std::string id = new_record_id();
    const double order = next_sort_order(
        db, "SELECT max(sort_order) FROM paper_sections WHERE paper_id = $1", paper_id);
    db.exec("INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES ($1, $2, $3, $4)",
            {id, paper_id, title, order});
    scope.touch_paper(paper_id);
    return id;
  });
}

Status SqlBankStore::update_section(const std::string& id, const SectionFields& fields) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    if (auto claimed = claim_revision(scope, Revisioned::paper, *paper_id, fields.base_revision);
        !claimed) {
      return claimed.error();
    }
    // A field that was not given is bound as NULL, and coalesce then keeps the stored value. An
    // empty string is not NULL and does replace it. The order is a double, so 1.5 places a section
    // between 1 and 2 without renumbering the others.
    db.exec(
        "UPDATE paper_sections SET title = coalesce(CAST($2 AS TEXT), title), "
        "description = coalesce(CAST($3 AS TEXT), description), "
        "sort_order = coalesce(CAST($4 AS DOUBLE PRECISION), sort_order) WHERE id = $1",
        {id, fields.title, fields.description, fields.sort_order});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status SqlBankStore::delete_section(const std::string& id,
                                    std::optional<std::int64_t> base_revision) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    // Looked up before the delete, because the section's row is what names the paper that must be
    // claimed and touched.
    auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    if (auto claimed = claim_revision(scope, Revisioned::paper, *paper_id, base_revision);
        !claimed) {
      return claimed.error();
    }
    db.exec("DELETE FROM paper_sections WHERE id = $1", {id});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status SqlBankStore::reorder_sections(const std::vector<std::string>& ids,
                                      std::optional<std::int64_t> base_revision) {
  return write([&](SqlWrite& scope) -> Status {
    // The claim needs the paper before reorder has found it, so the owner is looked up here too.
    // An empty list or an unknown first id skips the claim and falls through to reorder, which
    // gives the fitting error.
    if (base_revision && !ids.empty()) {
      if (auto owner = paper_of_section(scope.db(), ids.front())) {
        if (auto claimed = claim_revision(scope, Revisioned::paper, *owner, base_revision);
            !claimed) {
          return claimed.error();
        }
      }
    }
    auto paper_id = reorder(scope.db(), ids, kSectionOrder);
    if (!paper_id) return paper_id.error();
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

// The score may be absent and is then stored as NULL. The section, the paper's claim and the
// question are checked in that order before anything is inserted.
Result<std::string> SqlBankStore::add_item(const std::string& section_id,
                                           const std::string& question_id,
                                           std::optional<double> score,
                                           std::optional<std::int64_t> base_revision) {
  return write([&](SqlWrite& scope) -> Result<std::string> {
    auto& db = scope.db();
    auto paper_id = paper_of_section(db, section_id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    if (auto claimed = claim_revision(scope, Revisioned::paper, *paper_id, base_revision);
        !claimed) {
      return claimed.error();
    }
    if (!row_exists(db, "questions", question_id)) {
      return make_error(ErrorKind::not_found, "题目不存在");
    }
    std::string id = new_record_id();
    db.exec(
        "INSERT INTO paper_items (id, section_id, question_id, score, sort_order) "
        "VALUES ($1, $2, $3, $4, $5)",
        {id, section_id, question_id, score, next_item_order(db, section_id)});
    scope.touch_paper(std::move(*paper_id));
    return id;
  });
}

Status SqlBankStore::update_item(const std::string& id, const ItemFields& fields) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    if (auto claimed = claim_revision(scope, Revisioned::paper, *paper_id, fields.base_revision);
        !claimed) {
      return claimed.error();
    }
    std::optional<double> order = fields.sort_order;
    // Naming a section moves the item to that section's end and overrides a sort_order sent along
    // with it. This holds even when the item is already there: with orders 0, 1 and 2, the item at
    // 0 is placed after 2.
    if (fields.section_id) {
      const auto target_paper = paper_of_section(db, *fields.section_id);
      if (!target_paper) return make_error(ErrorKind::not_found, "题块不存在");
      // One paper is claimed and touched in this write, so a move into another paper would change
      // that one without its revision being checked.
      if (*target_paper != *paper_id) {
        return make_error(ErrorKind::invalid, "sectionId: 不能把题目移到另一份试卷的题块");
      }
      order = next_item_order(db, *fields.section_id);
    }
    // clear_score wins over a score: with both sent, the result is NULL. With neither, the old
    // score stays. `order` is empty when no section and no order were given, which leaves the
    // position alone.
    db.exec(
        "UPDATE paper_items SET score = CASE WHEN CAST($2 AS BOOLEAN) THEN NULL "
        "ELSE coalesce(CAST($3 AS DOUBLE PRECISION), score) END, "
        "sort_order = coalesce(CAST($4 AS DOUBLE PRECISION), sort_order), "
        "section_id = coalesce(CAST($5 AS TEXT), section_id) WHERE id = $1",
        {id, fields.clear_score, fields.score, order, fields.section_id});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

// Removes the placement; the question's own row is not addressed. The paper is read first, since
// the join starts from the row about to go.
Status SqlBankStore::delete_item(const std::string& id, std::optional<std::int64_t> base_revision) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    if (auto claimed = claim_revision(scope, Revisioned::paper, *paper_id, base_revision);
        !claimed) {
      return claimed.error();
    }
    db.exec("DELETE FROM paper_items WHERE id = $1", {id});
    scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

Status SqlBankStore::reorder_items(const std::vector<std::string>& ids,
                                   std::optional<std::int64_t> base_revision) {
  return write([&](SqlWrite& scope) -> Status {
    // Same early claim as in reorder_sections, with the paper reached through the first item.
    if (base_revision && !ids.empty()) {
      if (auto owner = paper_of_item(scope.db(), ids.front())) {
        if (auto claimed = claim_revision(scope, Revisioned::paper, *owner, base_revision);
            !claimed) {
          return claimed.error();
        }
      }
    }
    auto section_id = reorder(scope.db(), ids, kItemOrder);
    if (!section_id) return section_id.error();
    // The items' owner is a section, so the paper to touch takes a second lookup.
    auto paper_id = paper_of_section(scope.db(), *section_id);
    if (paper_id) scope.touch_paper(std::move(*paper_id));
    return ok_status();
  });
}

// Counts distinct papers, not placements. With one question in papers A and B and another in B
// alone, the answer is 2. DISTINCT removes repeats within one question and the set removes them
// across questions; an empty list gives 0.
Result<std::int64_t> SqlBankStore::papers_using(const std::vector<std::string>& question_ids) {
  return read([&](SqlSession& db) -> Result<std::int64_t> {
    // One query per question keeps the statement within every database's parameter limit.
    std::set<std::string> papers;
    for (const auto& id : question_ids) {
      auto rows = db.query(
          "SELECT DISTINCT s.paper_id FROM paper_items i "
          "JOIN paper_sections s ON s.id = i.section_id WHERE i.question_id = $1",
          {id});
      while (rows->next()) papers.insert(rows->text(0));
    }
    return static_cast<std::int64_t>(papers.size());
  });
}

}  // namespace varnel::store
