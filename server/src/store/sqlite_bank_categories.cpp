// SqliteBankStore: the category tree.
#include <set>

#include "core/random.h"
#include "store/sqlite_bank_store.h"
#include "store/sqlite_rows.h"
#include "store/write_transaction.h"

namespace varnel::store {

// Returns the categories as one flat array and leaves it to the caller to build the tree from
// parentId. Siblings with equal sort_order fall back to name.
Result<json> SqliteBankStore::categories() {
  return guarded([&]() -> Result<json> {
    // Declared before stmt, so the cached statement is given back to its connection before the
    // lease ends.
    auto db = database_.read();
    auto stmt = db->cached(
        "SELECT id, name, description, parent_id, sort_order, created_at, updated_at "
        "FROM categories ORDER BY sort_order, name");
    json out = json::array();
    while (stmt.step()) {
      // The column numbers follow the SELECT list above; a column added there shifts every later
      // index.
      out.push_back({{"id", stmt.text(0)},
                     {"name", stmt.text(1)},
                     {"description", stmt.text(2)},
                     {"parentId", optional_text(stmt, 3)},
                     {"sortOrder", stmt.real(4)},
                     {"createdAt", stmt.text(5)},
                     {"updatedAt", stmt.text(6)}});
    }
    return out;
  });
}

Result<std::string> SqliteBankStore::create_category(const CategoryCreate& category) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    if (category.parent_id && !exists(db, "categories", *category.parent_id)) {
      return make_error(ErrorKind::not_found, "父分类不存在");
    }
    // IS, unlike =, also matches NULL, so a category without a parent is ordered among the
    // top-level ones. value_or evaluates its argument first, so the query runs even when the
    // caller supplies an order.
    const double order = category.sort_order.value_or(next_order(
        db, "SELECT max(sort_order) FROM categories WHERE parent_id IS ?1", category.parent_id));
    std::string id = new_record_id();
    auto stmt = db.prepare(
        "INSERT INTO categories (id, name, description, parent_id, sort_order, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    stmt.bind(1, id).bind(2, category.name).bind(3, category.description);
    stmt.bind(4, category.parent_id).bind(5, order).bind(6, scope.now());
    stmt.run();
    return id;
  });
}

// An absent name, description or sort order arrives as NULL and coalesce keeps the stored value.
// The parent needs the separate change_parent flag, because NULL is itself a valid parent: the top
// level.
Status SqliteBankStore::update_category(const CategoryUpdate& update) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    if (!exists(db, "categories", update.id)) return make_error(ErrorKind::not_found, "分类不存在");
    // A move to the top level has no ancestors, so it needs neither the lookup nor the walk.
    if (update.change_parent && update.parent_id) {
      if (!exists(db, "categories", *update.parent_id)) {
        return make_error(ErrorKind::not_found, "父分类不存在");
      }
      // Walk up from the new parent: meeting the category itself would close a loop.
      std::optional<std::string> cursor = update.parent_id;
      std::set<std::string> seen;
      // With A > B > C, moving A under C visits C, then B, then A, and is refused. Making a
      // category its own parent is caught on the first pass. A failed insert into seen means an id
      // came up twice, which ends the walk even if the stored rows already form a loop.
      while (cursor && seen.insert(*cursor).second) {
        if (*cursor == update.id) {
          return make_error(ErrorKind::conflict, "不能把分类移动到它自己或它的子分类下");
        }
        auto parent = db.prepare("SELECT parent_id FROM categories WHERE id = ?1");
        parent.bind(1, *cursor);
        cursor = parent.step() ? parent.optional_text(0) : std::nullopt;
      }
    }
    // ?4 = 1 with a NULL ?5 moves the category to the top level; ?4 = 0 ignores ?5.
    auto stmt = db.prepare(
        "UPDATE categories SET name = coalesce(?2, name), description = coalesce(?3, description), "
        "parent_id = CASE WHEN ?4 THEN ?5 ELSE parent_id END, "
        "sort_order = coalesce(?6, sort_order), updated_at = ?7 WHERE id = ?1");
    stmt.bind(1, update.id).bind(2, update.name).bind(3, update.description);
    stmt.bind(4, update.change_parent ? 1 : 0).bind(5, update.parent_id);
    stmt.bind(6, update.sort_order).bind(7, scope.now());
    stmt.run();
    return ok_status();
  });
}

Status SqliteBankStore::delete_category(const std::string& id) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    auto parent = db.prepare("SELECT parent_id FROM categories WHERE id = ?1");
    parent.bind(1, id);
    if (!parent.step()) return make_error(ErrorKind::not_found, "分类不存在");
    // With A > B > C, deleting B puts C under A. If B is top-level this is empty, and C becomes
    // top-level too.
    const auto grandparent = parent.optional_text(0);
    // Children move up to the deleted category's parent; its questions become uncategorised.
    db.prepare("UPDATE categories SET parent_id = ?2, updated_at = ?3 WHERE parent_id = ?1")
        .bind(1, id)
        .bind(2, grandparent)
        .bind(3, scope.now())
        .run();
    // Runs before the DELETE, so neither questions nor child categories still refer to the id when
    // its row goes.
    db.prepare("UPDATE questions SET category_id = NULL WHERE category_id = ?1").bind(1, id).run();
    db.prepare("DELETE FROM categories WHERE id = ?1").bind(1, id).run();
    return ok_status();
  });
}

// Unlike the section and item reorders, the list may be partial and carries its own sort values.
// An empty list succeeds, and for a repeated id the last value wins.
Status SqliteBankStore::reorder_categories(const std::vector<SortOrder>& orders) {
  return write_transaction(database_, [&](WriteScope& scope) -> Status {
    auto& db = scope.db();
    auto stmt = db.prepare("UPDATE categories SET sort_order = ?2, updated_at = ?3 WHERE id = ?1");
    for (const auto& order : orders) {
      stmt.bind(1, order.id).bind(2, order.sort_order).bind(3, scope.now()).run();
      // changes() speaks for the latest UPDATE, so it has to be read before the next pass. Rows
      // earlier in the list are already renumbered here, so the method counts on an error result
      // leaving nothing committed.
      if (db.changes() == 0) return make_error(ErrorKind::not_found, "分类不存在：" + order.id);
    }
    return ok_status();
  });
}

}  // namespace varnel::store
