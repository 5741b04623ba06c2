// SqlBankStore: the category tree.
#include <set>

#include "core/random.h"
#include "store/paper_rows.h"
#include "store/question_rows.h"
#include "store/sql_bank_store.h"

namespace varnel::store {

Result<json> SqlBankStore::categories() {
  return read([](SqlSession& db) -> Result<json> {
    // The list is flat: sort_order is compared across all parents at once, and name settles ties.
    auto rows = db.query(std::string("SELECT ") + kCategoryColumns +
                         " FROM categories ORDER BY sort_order, name");
    json out = json::array();
    while (rows->next()) out.push_back(read_category(*rows));
    return out;
  });
}

Result<std::string> SqlBankStore::create_category(const CategoryCreate& category) {
  return write([&](SqlWrite& scope) -> Result<std::string> {
    auto& db = scope.db();
    // Without a parent_id the category becomes a root and there is nothing to look up.
    if (category.parent_id && !row_exists(db, "categories", *category.parent_id)) {
      return make_error(ErrorKind::not_found, "父分类不存在");
    }
    // IS NOT DISTINCT FROM treats two NULLs as equal, so root categories count as siblings of each
    // other; a plain = would find none of them.
    const double order = category.sort_order.value_or(next_sort_order(
        db, "SELECT max(sort_order) FROM categories WHERE parent_id IS NOT DISTINCT FROM $1",
        category.parent_id));
    std::string id = new_record_id();
    // $6 is used twice, so a new category starts with equal creation and update times.
    db.exec(
        "INSERT INTO categories (id, name, description, parent_id, sort_order, created_at, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $6)",
        {id, category.name, category.description, category.parent_id, order, scope.now()});
    return id;
  });
}

// Any error returned from the work rolls the transaction back, so a revision claimed here does not
// survive a parent check that fails later.
Status SqlBankStore::update_category(const CategoryUpdate& update) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    if (!row_exists(db, "categories", update.id)) {
      return make_error(ErrorKind::not_found, "分类不存在");
    }
    if (auto claimed = claim_revision(scope, Revisioned::category, update.id, update.base_revision);
        !claimed) {
      return claimed.error();
    }
    // Moving to the root, with change_parent set and no parent_id, cannot close a loop and skips
    // the walk.
    if (update.change_parent && update.parent_id) {
      if (!row_exists(db, "categories", *update.parent_id)) {
        return make_error(ErrorKind::not_found, "父分类不存在");
      }
      // Walk up from the new parent: meeting the category itself would close a loop.
      std::optional<std::string> cursor = update.parent_id;
      std::set<std::string> seen;
      // The insert into seen fails on a repeated id, which ends the walk even if the stored tree
      // already holds a loop.
      while (cursor && seen.insert(*cursor).second) {
        // With A over B over C, moving A under C visits C, B, then A, and is refused. Moving C
        // under A visits A alone and is allowed. Choosing the category itself as parent is caught
        // on the first step.
        if (*cursor == update.id) {
          return make_error(ErrorKind::conflict, "不能把分类移动到它自己或它的子分类下");
        }
        auto parent = db.query("SELECT parent_id FROM categories WHERE id = $1", {*cursor});
        cursor = parent->next() ? parent->optional_text(0) : std::nullopt;
      }
    }
    // For name, description and sort_order a NULL parameter means keep the stored value. parent_id
    // needs its own flag, because NULL there is a real value: the root.
    db.exec(
        "UPDATE categories SET name = coalesce(CAST($2 AS TEXT), name), "
        "description = coalesce(CAST($3 AS TEXT), description), "
        "parent_id = CASE WHEN CAST($4 AS BOOLEAN) THEN CAST($5 AS TEXT) ELSE parent_id END, "
        "sort_order = coalesce(CAST($6 AS DOUBLE PRECISION), sort_order), updated_at = $7, "
        "revision = revision + CAST($8 AS BIGINT) WHERE id = $1",
        {update.id, update.name, update.description, update.change_parent, update.parent_id,
         update.sort_order, scope.now(), raise_unless_claimed(update.base_revision)});
    return ok_status();
  });
}

Status SqlBankStore::delete_category(const std::string& id) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    auto parent = db.query("SELECT parent_id FROM categories WHERE id = $1", {id});
    if (!parent->next()) return make_error(ErrorKind::not_found, "分类不存在");
    // NULL when the deleted category is a root, in which case its children become roots.
    const auto grandparent = parent->optional_text(0);
    // Ends the open result before the same session runs the statements below.
    parent.reset();
    // Children move up to the deleted category's parent; its questions become uncategorised.
    db.exec(
        "UPDATE categories SET parent_id = $2, updated_at = $3, revision = revision + 1 "
        "WHERE parent_id = $1",
        {id, grandparent, scope.now()});
    // Both kinds of reference are moved off the category before its row goes, so none is left
    // pointing at a missing id. Unlike the children, the questions keep their updated_at and
    // revision.
    db.exec("UPDATE questions SET category_id = NULL WHERE category_id = $1", {id});
    db.exec("DELETE FROM categories WHERE id = $1", {id});
    return ok_status();
  });
}

Status SqlBankStore::reorder_categories(const std::vector<SortOrder>& orders) {
  return write([&](SqlWrite& scope) -> Status {
    // All or nothing: an error on one entry also undoes the entries before it.
    for (const auto& order : orders) {
      if (auto claimed = claim_revision(scope, Revisioned::category, order.id, order.base_revision);
          !claimed) {
        return claimed.error();
      }
      const auto changed = scope.db().exec(
          "UPDATE categories SET sort_order = $2, updated_at = $3, revision = revision + CAST($4 "
          "AS BIGINT) "
          "WHERE id = $1",
          {order.id, order.sort_order, scope.now(), raise_unless_claimed(order.base_revision)});
      // The UPDATE's row count doubles as the existence check, so no separate lookup is needed.
      if (changed == 0) return make_error(ErrorKind::not_found, "分类不存在：" + order.id);
    }
    return ok_status();
  });
}

}  // namespace varnel::store
