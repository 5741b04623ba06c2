// PgBankStore: the category tree.
#include <set>

#include "core/random.h"
#include "store/pg_bank_rows.h"
#include "store/pg_bank_store.h"
#include "store/pg_transaction.h"

namespace varnel::store {

Result<json> PgBankStore::categories() {
  return pg_guarded([&]() -> Result<json> {
    auto db = database_.connection();
    // Categories with equal sort_order fall back to their name. The list is flat; parentId carries
    // the tree.
    auto rows = db->exec(
        "SELECT id, name, description, parent_id, sort_order, created_at, updated_at "
        "FROM categories ORDER BY sort_order, name");
    json out = json::array();
    for (int row = 0; row < rows.rows(); ++row) {
      out.push_back({{"id", rows.text(row, 0)},
                     {"name", rows.text(row, 1)},
                     {"description", rows.text(row, 2)},
                     {"parentId", pg_optional_text(rows, row, 3)},
                     {"sortOrder", rows.real(row, 4)},
                     {"createdAt", rows.text(row, 5)},
                     {"updatedAt", rows.text(row, 6)}});
    }
    return out;
  });
}

Result<std::string> PgBankStore::create_category(const CategoryCreate& category) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Result<std::string> {
    auto& db = scope.db();
    // An absent parent_id creates a top-level category and needs no check.
    if (category.parent_id && !pg_exists(db, "categories", *category.parent_id)) {
      return make_error(ErrorKind::not_found, "父分类不存在");
    }
    // IS NOT DISTINCT FROM lets a NULL parent match the other top-level categories, where = would
    // match none. value_or evaluates its argument first, so this query runs even when the caller
    // gives an order.
    const double order = category.sort_order.value_or(pg_next_order(
        db, "SELECT max(sort_order) FROM categories WHERE parent_id IS NOT DISTINCT FROM $1",
        category.parent_id));
    std::string id = new_record_id();
    // $6 fills both created_at and updated_at, so a new category starts with equal timestamps.
    db.exec(
        "INSERT INTO categories (id, name, description, parent_id, sort_order, created_at, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $6)",
        {id, category.name, category.description, category.parent_id, order, scope.now()});
    return id;
  });
}

Status PgBankStore::update_category(const CategoryUpdate& update) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    if (!pg_exists(db, "categories", update.id)) {
      return make_error(ErrorKind::not_found, "分类不存在");
    }
    // change_parent with an empty parent_id moves the category to the top level, which cannot
    // close a loop and needs no walk.
    if (update.change_parent && update.parent_id) {
      if (!pg_exists(db, "categories", *update.parent_id)) {
        return make_error(ErrorKind::not_found, "父分类不存在");
      }
      // Walk up from the new parent: meeting the category itself would close a loop.
      std::optional<std::string> cursor = update.parent_id;
      // Ends the walk if the stored ancestors already form a loop that does not contain this
      // category.
      std::set<std::string> seen;
      while (cursor && seen.insert(*cursor).second) {
        // With A above B above C, moving A under C visits C, then B, then A, and is refused.
        // Naming the category as its own parent is caught on the first step.
        if (*cursor == update.id) {
          return make_error(ErrorKind::conflict, "不能把分类移动到它自己或它的子分类下");
        }
        auto parent = db.exec("SELECT parent_id FROM categories WHERE id = $1", {*cursor});
        cursor = parent.rows() > 0 ? parent.optional_text(0, 0) : std::nullopt;
      }
    }
    // A NULL parameter keeps the stored value. parent_id needs the separate flag $4 because NULL
    // is itself a valid new parent, meaning top level.
    db.exec(
        "UPDATE categories SET name = coalesce($2::text, name), "
        "description = coalesce($3::text, description), "
        "parent_id = CASE WHEN $4::boolean THEN $5::text ELSE parent_id END, "
        "sort_order = coalesce($6::double precision, sort_order), updated_at = $7 WHERE id = $1",
        {update.id, update.name, update.description, update.change_parent, update.parent_id,
         update.sort_order, scope.now()});
    return ok_status();
  });
}

Status PgBankStore::delete_category(const std::string& id) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    auto& db = scope.db();
    // Read before anything changes: this one query both proves the category exists and finds where
    // its children go.
    auto parent = db.exec("SELECT parent_id FROM categories WHERE id = $1", {id});
    if (parent.rows() == 0) return make_error(ErrorKind::not_found, "分类不存在");
    // Empty for a top-level category, whose children then become top-level themselves.
    const auto grandparent = parent.optional_text(0, 0);
    // Children move up to the deleted category's parent; its questions become uncategorised.
    db.exec("UPDATE categories SET parent_id = $2, updated_at = $3 WHERE parent_id = $1",
            {id, grandparent, scope.now()});
    db.exec("UPDATE questions SET category_id = NULL WHERE category_id = $1", {id});
    // By now neither children nor questions point at the row, so deleting it takes none of them
    // along.
    db.exec("DELETE FROM categories WHERE id = $1", {id});
    return ok_status();
  });
}

Status PgBankStore::reorder_categories(const std::vector<SortOrder>& orders) {
  return pg_write(database_, [&](PgWriteScope& scope) -> Status {
    // Only the listed categories change and the list need not be complete. If an id appears twice,
    // its later entry wins.
    for (const auto& order : orders) {
      auto changed =
          scope.db().exec("UPDATE categories SET sort_order = $2, updated_at = $3 WHERE id = $1",
                          {order.id, order.sort_order, scope.now()});
      // PostgreSQL counts matched rows even when the value stays the same, so zero means the id
      // does not exist.
      if (changed.affected() == 0)
        return make_error(ErrorKind::not_found, "分类不存在：" + order.id);
    }
    return ok_status();
  });
}

}  // namespace varnel::store
