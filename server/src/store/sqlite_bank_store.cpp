/*
 * Stores a question bank in SQLite: a category tree, tagged questions, and papers made of ordered
 * sections whose items point at questions. Each store method runs its body through guarded, which
 * turns database and JSON exceptions into error results. Readers lease a read connection and build
 * JSON from columns by position; writers lease the write connection, check that the rows they
 * refer to exist, write, and commit last, so an early error return leaves before the commit. A
 * question's tags are held twice, as JSON on the question row and as rows in question_tags, and
 * code that changes one must change the other. Edits to sections and items also refresh updated_at
 * on the paper that owns them.
 */
#include "store/sqlite_bank_store.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/clock.h"
#include "core/random.h"
#include "store/question_query_sql.h"

namespace varnel::store {

namespace {

using Mode = Transaction::Mode;

// The body's own return type is reused, so Error must convert to it, be it a Status or a Result.
// By the time a handler runs, unwinding has already destroyed the body's statements, transaction
// and lease. Exceptions of other types pass through to the caller.
template <class F>
auto guarded(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const SqliteError& e) {
    return Error{ErrorKind::internal, e.what()};
  } catch (const json::exception& e) {
    // The prefix sets malformed stored text, such as a broken tags column, apart from a failing
    // SQL statement. Both count as internal errors because the caller's input is not what was
    // being parsed.
    return Error{ErrorKind::internal, std::string("stored JSON: ") + e.what()};
  }
}

// SQL NULL becomes JSON null. Text that does not parse throws json::exception, which guarded
// reports as an internal error, so one bad row fails the whole read instead of being skipped.
json json_column(const Statement& stmt, int column) {
  if (stmt.is_null(column)) return nullptr;
  return json::parse(stmt.text(column));
}

json optional_text(const Statement& stmt, int column) {
  return stmt.is_null(column) ? json(nullptr) : json(stmt.text(column));
}

json optional_number(const Statement& stmt, int column) {
  return stmt.is_null(column) ? json(nullptr) : json(stmt.real(column));
}

// A row selected with kQuestionColumns starting at `first`.
json read_question(const Statement& stmt, int first = 0) {
  // The offsets must follow the column order of kQuestionColumns. With first = 4, as the paper
  // query uses, the id is read from column 4 and updatedAt from column 17.
  json q = {{"id", stmt.text(first)},
            {"type", stmt.text(first + 1)},
            {"title", json_column(stmt, first + 2)},
            {"answer", json_column(stmt, first + 3)},
            {"analysis", json_column(stmt, first + 4)},
            {"options", json_column(stmt, first + 5)},
            {"categoryId", optional_text(stmt, first + 7)},
            {"categoryName", optional_text(stmt, first + 8)},
            {"difficulty", stmt.text(first + 9)},
            {"status", stmt.text(first + 10)},
            {"tags", json_column(stmt, first + 11)},
            {"createdAt", stmt.text(first + 12)},
            {"updatedAt", stmt.text(first + 13)}};
  // Unlike the other nullable fields, which appear as null, this key is left out altogether when
  // the column is NULL.
  if (!stmt.is_null(first + 6)) q["subQuestions"] = json_column(stmt, first + 6);
  return q;
}

// SQLite cannot bind a table name as a parameter, so it is joined into the SQL text. Pass only
// fixed names from the code here, never input; the id is bound.
bool exists(Connection& db, const char* table, const std::string& id) {
  auto stmt = db.prepare(std::string("SELECT 1 FROM ") + table + " WHERE id = ?1");
  stmt.bind(1, id);
  return stmt.step();
}

// Keeps two cases apart: nullopt means no row has this id, while a row whose column is NULL gives
// an empty string. Callers rely on nullopt as their "not found" signal.
std::optional<std::string> text_of(Connection& db, const std::string& sql, const std::string& id) {
  auto stmt = db.prepare(sql);
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  return stmt.optional_text(0).value_or("");
}

// Builds the array stored in questions.tags. rewrite_tags reads the same "kind" and "value" keys
// back, so the two must stay in step. No tags gives an empty array, not null.
json tags_json(const std::vector<TagRef>& tags) {
  json out = json::array();
  for (const auto& tag : tags) out.push_back({{"kind", tag.kind}, {"value", tag.value}});
  return out;
}

// Replaces all tag rows of one question, so it works for new and existing questions alike. The
// caller must write the same list to questions.tags and has_tags, and must hold a transaction,
// since between the delete and the last insert the rows are incomplete.
void write_tags(Connection& db, std::int64_t seq, const std::vector<TagRef>& tags) {
  db.cached("DELETE FROM question_tags WHERE question_seq = ?1").bind(1, seq).run();
  auto insert = db.cached(
      "INSERT INTO question_tags (question_seq, position, kind, value) VALUES (?1, ?2, ?3, ?4)");
  // The index is saved as position, so a list of three tags gets 0, 1 and 2 and the order of the
  // list can be recovered from the rows.
  for (std::size_t i = 0; i < tags.size(); ++i) {
    insert.bind(1, seq).bind(2, static_cast<std::int64_t>(i)).bind(3, tags[i].kind);
    insert.bind(4, tags[i].value).run();
  }
}

// An absent category is valid and means the question is uncategorised; only an id that matches no
// row is an error. Run it inside the writing transaction, so that the category cannot vanish
// before the question is written.
Status check_category(Connection& db, const std::optional<std::string>& category_id) {
  if (category_id && !exists(db, "categories", *category_id)) {
    return make_error(ErrorKind::invalid, "categoryId: 分类不存在");
  }
  return ok_status();
}

// Inserts one question; answers its id.
std::string insert_question(Connection& db, const QuestionData& q, const std::string& now) {
  // Leaves transaction and category checks to the caller. The id made here is the public one,
  // whereas tag rows refer to the question by its integer seq.
  const std::string id = new_record_id();
  auto stmt = db.cached(
      "INSERT INTO questions (id, type, difficulty, status, category_id, title, answer, analysis, "
      "options, sub_questions, tags, search_text, has_analysis, has_tags, has_options, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
      "?14, ?15, ?16, ?16)");
  stmt.bind(1, id).bind(2, q.type).bind(3, q.difficulty).bind(4, q.status).bind(5, q.category_id);
  stmt.bind(6, q.title).bind(7, q.answer).bind(8, q.analysis).bind(9, q.options);
  stmt.bind(10, q.sub_questions).bind(11, tags_json(q.tags).dump()).bind(12, q.search_text);
  // has_analysis, has_tags and has_options are stored as 0 or 1. has_tags is derived from the list
  // itself, so it cannot disagree with the tags written beside it.
  stmt.bind(13, q.has_analysis ? 1 : 0).bind(14, q.tags.empty() ? 0 : 1);
  stmt.bind(15, q.has_options ? 1 : 0).bind(16, now);
  stmt.run();
  // The rowid has to be taken right after the question insert, because the tag inserts inside
  // write_tags change what last_insert_rowid returns. Here it is evaluated as an argument, before
  // that call begins.
  write_tags(db, db.last_insert_rowid(), q.tags);
  return id;
}

// Gives the sort value that puts a new row last among its siblings. The SQL must select a single
// max(): with stored values 0, 1 and 2.5 the answer is 3.5, and with no siblings max() is NULL and
// the answer is 0.
double next_order(Connection& db, const std::string& sql, const std::optional<std::string>& key) {
  auto stmt = db.prepare(sql);
  stmt.bind(1, key);
  // The result needs no check, because an aggregate without GROUP BY yields exactly one row even
  // when nothing matches.
  stmt.step();
  return stmt.is_null(0) ? 0 : stmt.real(0) + 1;
}

// Call it in the same transaction as the section or item change. papers() sorts by updated_at, so
// this is also what moves an edited paper to the top of that list.
void touch_paper(Connection& db, const std::string& paper_id, const std::string& now) {
  db.prepare("UPDATE papers SET updated_at = ?2 WHERE id = ?1")
      .bind(1, paper_id)
      .bind(2, now)
      .run();
}

std::optional<std::string> paper_of_section(Connection& db, const std::string& section_id) {
  return text_of(db, "SELECT paper_id FROM paper_sections WHERE id = ?1", section_id);
}

// Items hold no paper id of their own, so the paper is reached through the section. As the lookup
// needs the item's row, it must come before any delete of that item.
std::optional<std::string> paper_of_item(Connection& db, const std::string& item_id) {
  return text_of(
      db,
      "SELECT s.paper_id FROM paper_items i JOIN paper_sections s ON s.id = i.section_id "
      "WHERE i.id = ?1",
      item_id);
}

// Rewrites the tag list of every question carrying `tag`: `rewrite` edits one list.
std::int64_t rewrite_tags(Connection& db, const TagRef& tag,
                          const std::function<std::vector<TagRef>(std::vector<TagRef>)>& rewrite) {
  // The matches are copied out before anything is changed. The search reads question_tags, which
  // write_tags deletes from and inserts into, so updating while still stepping through the search
  // could disturb its results.
  std::vector<std::pair<std::int64_t, std::string>> carriers;
  {
    // The IN subquery yields each question once, even if its tag rows hold the same tag at two
    // positions, so no question is rewritten or counted twice.
    auto find = db.prepare(
        "SELECT q.seq, q.tags FROM questions q WHERE q.seq IN "
        "(SELECT question_seq FROM question_tags WHERE kind = ?1 AND value = ?2)");
    find.bind(1, tag.kind).bind(2, tag.value);
    while (find.step()) carriers.emplace_back(find.integer(0), find.text(1));
  }
  // One timestamp is taken before the loop, so all questions touched by a single rename or delete
  // share the same updated_at.
  const std::string now = now_timestamp();
  for (const auto& [seq, text] : carriers) {
    std::vector<TagRef> tags;
    for (const auto& entry : json::parse(text)) {
      tags.push_back({entry.value("kind", ""), entry.value("value", "")});
    }
    // The callback gets the whole list in stored order and returns the whole new one. That result
    // then goes to the JSON column, the has_tags flag and the tag rows, which keeps the three in
    // agreement.
    tags = rewrite(std::move(tags));
    auto update =
        db.prepare("UPDATE questions SET tags = ?2, has_tags = ?3, updated_at = ?4 WHERE seq = ?1");
    update.bind(1, seq).bind(2, tags_json(tags).dump()).bind(3, tags.empty() ? 0 : 1).bind(4, now);
    update.run();
    write_tags(db, seq, tags);
  }
  // Counts questions, not tags: a question that carried the tag twice adds one.
  return static_cast<std::int64_t>(carriers.size());
}

// Shared by sections and items. owner_sql maps an id to its owner, members_sql lists the ids under
// that owner, and update_sql takes the id as ?1 and the new position as ?2. All checks come before
// the first write, and committing is left to the caller.
Status reorder(Connection& db, const std::vector<std::string>& ids, const std::string& owner_sql,
               const std::string& members_sql, const std::string& update_sql, const char* not_found,
               const char* wrong_set) {
  if (ids.empty()) return make_error(ErrorKind::bad_request, wrong_set);
  // The first id alone decides the owner. If it is unknown the answer is not_found, while an
  // unknown id later in the list fails the set comparison below and gives bad_request.
  auto owner = text_of(db, owner_sql, ids.front());
  if (!owner) return make_error(ErrorKind::not_found, not_found);
  std::set<std::string> members;
  {
    auto stmt = db.prepare(members_sql);
    stmt.bind(1, *owner);
    while (stmt.step()) members.insert(stmt.text(0));
  }
  const std::set<std::string> given(ids.begin(), ids.end());
  // The size test catches repeats that a set would hide. For members a and b, the list a, b, b
  // collapses to the set {a, b}, which equals the members, but 2 differs from 3 and it is refused.
  // The second test catches missing ids and ids from another owner.
  if (given.size() != ids.size() || given != members) {
    return make_error(ErrorKind::bad_request, wrong_set);
  }
  // Positions are renumbered from 0 in list order, so earlier fractional or uneven sort values are
  // replaced: c, a, b become 0, 1 and 2.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    db.prepare(update_sql).bind(1, ids[i]).bind(2, static_cast<double>(i)).run();
  }
  return ok_status();
}

}  // namespace

// --- categories ---------------------------------------------------------------------------------

Result<json> SqliteBankStore::categories() {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // The tree is returned as a flat list, with parentId null for top-level categories. Rows are
    // ordered by sort_order across the whole table, so siblings are not grouped together, though
    // they are in the right order among themselves.
    auto stmt = db->cached(
        "SELECT id, name, description, parent_id, sort_order, created_at, updated_at "
        "FROM categories ORDER BY sort_order, name");
    json out = json::array();
    while (stmt.step()) {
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
  return guarded([&]() -> Result<std::string> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    // Immediate mode takes SQLite's write lock at the start, so no other writer can remove the
    // parent between the check and the insert. The transaction is declared after the lease and is
    // therefore destroyed first, while the connection is still held.
    Transaction tx(db, Mode::immediate);
    if (category.parent_id && !exists(db, "categories", *category.parent_id)) {
      return make_error(ErrorKind::not_found, "父分类不存在");
    }
    // The query uses IS because a top-level category has a NULL parent: "= NULL" matches no row,
    // so new top-level categories would all get 0. next_order runs even when a sort order was
    // given, as value_or evaluates its argument first.
    const double order = category.sort_order.value_or(next_order(
        db, "SELECT max(sort_order) FROM categories WHERE parent_id IS ?1", category.parent_id));
    const std::string id = new_record_id();
    const std::string now = now_timestamp();
    auto stmt = db.prepare(
        "INSERT INTO categories (id, name, description, parent_id, sort_order, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    stmt.bind(1, id).bind(2, category.name).bind(3, category.description);
    stmt.bind(4, category.parent_id).bind(5, order).bind(6, now);
    stmt.run();
    tx.commit();
    return id;
  });
}

Status SqliteBankStore::update_category(const CategoryUpdate& update) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    if (!exists(db, "categories", update.id)) return make_error(ErrorKind::not_found, "分类不存在");
    // Only a move under another category needs these checks. With change_parent set and no
    // parent_id, the category becomes top-level, which cannot create a loop.
    if (update.change_parent && update.parent_id) {
      if (!exists(db, "categories", *update.parent_id)) {
        return make_error(ErrorKind::not_found, "父分类不存在");
      }
      // Walk up from the new parent: meeting the category itself would close a loop.
      std::optional<std::string> cursor = update.parent_id;
      std::set<std::string> seen;
      // In a chain A > B > C, moving A under C visits C, then B, then A, and is refused; naming A
      // as its own parent is caught on the first pass. The walk ends at a top-level category, and
      // the seen set also ends it if the stored parents already form a loop.
      while (cursor && seen.insert(*cursor).second) {
        if (*cursor == update.id) {
          return make_error(ErrorKind::conflict, "不能把分类移动到它自己或它的子分类下");
        }
        auto parent = db.prepare("SELECT parent_id FROM categories WHERE id = ?1");
        parent.bind(1, *cursor);
        cursor = parent.step() ? parent.optional_text(0) : std::nullopt;
      }
    }
    const std::string now = now_timestamp();
    // An unset optional is bound as NULL, and coalesce then keeps the stored value. The parent
    // needs the separate flag ?4, because there NULL is a real value meaning top-level and cannot
    // also mean "unchanged".
    auto stmt = db.prepare(
        "UPDATE categories SET name = coalesce(?2, name), description = coalesce(?3, description), "
        "parent_id = CASE WHEN ?4 THEN ?5 ELSE parent_id END, "
        "sort_order = coalesce(?6, sort_order), updated_at = ?7 WHERE id = ?1");
    stmt.bind(1, update.id).bind(2, update.name).bind(3, update.description);
    stmt.bind(4, update.change_parent ? 1 : 0).bind(5, update.parent_id);
    stmt.bind(6, update.sort_order).bind(7, now);
    stmt.run();
    tx.commit();
    return ok_status();
  });
}

Status SqliteBankStore::delete_category(const std::string& id) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    auto parent = db.prepare("SELECT parent_id FROM categories WHERE id = ?1");
    parent.bind(1, id);
    if (!parent.step()) return make_error(ErrorKind::not_found, "分类不存在");
    // This must be read before the row is deleted. When the deleted category was top-level it is
    // empty, and the children become top-level too.
    const auto grandparent = parent.optional_text(0);
    const std::string now = now_timestamp();
    // Children move up to the deleted category's parent; its questions become uncategorised.
    db.prepare("UPDATE categories SET parent_id = ?2, updated_at = ?3 WHERE parent_id = ?1")
        .bind(1, id)
        .bind(2, grandparent)
        .bind(3, now)
        .run();
    // Questions are detached before the category row goes, so none is left pointing at an id that
    // no longer exists.
    db.prepare("UPDATE questions SET category_id = NULL WHERE category_id = ?1").bind(1, id).run();
    db.prepare("DELETE FROM categories WHERE id = ?1").bind(1, id).run();
    tx.commit();
    return ok_status();
  });
}

Status SqliteBankStore::reorder_categories(const std::vector<SortOrder>& orders) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    const std::string now = now_timestamp();
    // Takes explicit sort values and, unlike reorder, does not ask for the full set of siblings,
    // so a partial list is fine and an empty one changes nothing.
    for (const auto& order : orders) {
      auto stmt =
          db.prepare("UPDATE categories SET sort_order = ?2, updated_at = ?3 WHERE id = ?1");
      stmt.bind(1, order.id).bind(2, order.sort_order).bind(3, now);
      stmt.run();
      // changes() describes the latest statement, so it has to be read right after each run. One
      // unknown id returns before the commit, and the updates made earlier in the loop are not
      // committed either.
      if (db.changes() == 0) return make_error(ErrorKind::not_found, "分类不存在：" + order.id);
    }
    tx.commit();
    return ok_status();
  });
}

// --- questions ----------------------------------------------------------------------------------

Result<json> SqliteBankStore::list_questions(const QuestionQuery& query) {
  return guarded([&]() -> Result<json> {
    const auto sql = build_question_query(query);
    auto db = database_.read();
    // One read transaction, so the page and the total see the same snapshot.
    Transaction tx(*db, Mode::deferred);
    auto page = db->prepare(sql.page_sql);
    // The filter values are bound first, followed by the row limit and the offset, so the page SQL
    // must number its parameters in that order. Page 3 with 20 rows per page skips (3 - 1) * 20 =
    // 40 rows.
    int index = 1;
    for (const auto& param : sql.params) page.bind(index++, param);
    page.bind(index++, query.page_size);
    page.bind(index, (query.page - 1) * query.page_size);
    json data = json::array();
    while (page.step()) data.push_back(read_question(page));
    std::int64_t total = 0;
    // A first page that is not full already holds every match, so the count query can be skipped:
    // 7 rows with a page size of 20 means a total of 7. A full first page or any later page says
    // nothing certain about the total and needs the count.
    if (query.page == 1 && static_cast<std::int64_t>(data.size()) < query.page_size) {
      total = static_cast<std::int64_t>(data.size());
    } else {
      auto count = db->prepare(sql.count_sql);
      index = 1;
      // The count statement takes the same filter values but no limit or offset, hence the index
      // starting again at 1.
      for (const auto& param : sql.params) count.bind(index++, param);
      count.step();
      total = count.integer(0);
    }
    tx.commit();
    return json{{"data", std::move(data)}, {"total", total}};
  });
}

Result<json> SqliteBankStore::question(const std::string& id) {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // The LEFT JOIN keeps uncategorised questions in the result; an inner join would make them
    // look as if they did not exist.
    auto stmt = db->cached(std::string("SELECT ") + kQuestionColumns +
                           " FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                           "WHERE q.id = ?1");
    stmt.bind(1, id);
    if (!stmt.step()) return make_error(ErrorKind::not_found, "题目不存在");
    return read_question(stmt);
  });
}

Result<std::string> SqliteBankStore::create_question(const QuestionData& question) {
  return guarded([&]() -> Result<std::string> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    if (auto checked = check_category(db, question.category_id); !checked) return checked.error();
    const auto id = insert_question(db, question, now_timestamp());
    tx.commit();
    return id;
  });
}

Status SqliteBankStore::update_question(const std::string& id, const QuestionData& q) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    auto seq_stmt = db.prepare("SELECT seq FROM questions WHERE id = ?1");
    seq_stmt.bind(1, id);
    if (!seq_stmt.step()) return make_error(ErrorKind::not_found, "题目不存在");
    // Tag rows are keyed by seq rather than by the public id, so it is fetched here for both the
    // update and write_tags.
    const auto seq = seq_stmt.integer(0);
    if (auto checked = check_category(db, q.category_id); !checked) return checked.error();
    // A full replacement with no coalesce: whatever the given data leaves unset is overwritten
    // too, so an absent category_id clears the category. Callers must pass the complete question.
    // created_at is left alone.
    auto stmt = db.prepare(
        "UPDATE questions SET type = ?2, difficulty = ?3, status = ?4, category_id = ?5, "
        "title = ?6, answer = ?7, analysis = ?8, options = ?9, sub_questions = ?10, tags = ?11, "
        "search_text = ?12, has_analysis = ?13, has_tags = ?14, has_options = ?15, "
        "updated_at = ?16 WHERE seq = ?1");
    stmt.bind(1, seq).bind(2, q.type).bind(3, q.difficulty).bind(4, q.status);
    stmt.bind(5, q.category_id).bind(6, q.title).bind(7, q.answer).bind(8, q.analysis);
    stmt.bind(9, q.options).bind(10, q.sub_questions).bind(11, tags_json(q.tags).dump());
    stmt.bind(12, q.search_text).bind(13, q.has_analysis ? 1 : 0);
    stmt.bind(14, q.tags.empty() ? 0 : 1).bind(15, q.has_options ? 1 : 0);
    stmt.bind(16, now_timestamp());
    stmt.run();
    write_tags(db, seq, q.tags);
    tx.commit();
    return ok_status();
  });
}

Status SqliteBankStore::delete_question(const std::string& id) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    db.prepare("DELETE FROM questions WHERE id = ?1").bind(1, id).run();
    // No separate existence check is needed, since a delete that matched no row reports 0 changes.
    if (db.changes() == 0) return make_error(ErrorKind::not_found, "题目不存在");
    tx.commit();
    return ok_status();
  });
}

Result<std::int64_t> SqliteBankStore::delete_questions(const std::vector<std::string>& ids) {
  return guarded([&]() -> Result<std::int64_t> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    std::int64_t deleted = 0;
    auto stmt = db.prepare("DELETE FROM questions WHERE id = ?1");
    // Unknown ids are no error here, unlike in delete_question. They add 0, and a repeated id
    // counts once: for a, a, x with only a stored, the result is 1.
    for (const auto& id : ids) {
      stmt.bind(1, id).run();
      deleted += db.changes();
    }
    tx.commit();
    return deleted;
  });
}

// --- tags ---------------------------------------------------------------------------------------

Result<json> SqliteBankStore::question_tags() {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // DISTINCT makes the count a number of questions, even if one question holds the same tag at
    // two positions. Kind and value break ties, so equally used tags come out in a stable order.
    auto stmt = db->cached(
        "SELECT kind, value, count(DISTINCT question_seq) AS uses FROM question_tags "
        "GROUP BY kind, value ORDER BY uses DESC, kind, value");
    json out = json::array();
    while (stmt.step()) {
      out.push_back({{"kind", stmt.text(0)}, {"value", stmt.text(1)}, {"count", stmt.integer(2)}});
    }
    return out;
  });
}

Result<std::int64_t> SqliteBankStore::rename_tag(const TagRef& tag, const std::string& to) {
  return guarded([&]() -> Result<std::int64_t> {
    // Renaming to the same value returns before the write connection is leased, so no question
    // gets a new updated_at for nothing.
    if (tag.value == to) return std::int64_t{0};
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    const auto updated = rewrite_tags(db, tag, [&](std::vector<TagRef> tags) {
      // Renaming onto a tag the question already has merges the two.
      std::vector<TagRef> out;
      // Each entry is a copy, so its value can be changed before the duplicate check. Renaming a
      // to b in the list a, b, c gives b, then drops the second b, leaving b, c. The merged tag
      // keeps the earlier position, and the kind never changes.
      for (auto entry : tags) {
        if (entry == tag) entry.value = to;
        if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
      }
      return out;
    });
    tx.commit();
    return updated;
  });
}

Result<std::int64_t> SqliteBankStore::delete_tag(const TagRef& tag) {
  return guarded([&]() -> Result<std::int64_t> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    const auto updated = rewrite_tags(db, tag, [&](std::vector<TagRef> tags) {
      // Removes every occurrence and keeps the order of the rest. If nothing remains, rewrite_tags
      // stores an empty array and sets has_tags to 0.
      tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
      return tags;
    });
    tx.commit();
    return updated;
  });
}

// --- papers -------------------------------------------------------------------------------------

namespace {

// read_paper reads these by position, so a column added or moved here must be matched there.
constexpr const char* kPaperColumns =
    "id, title, description, time_limit, total_score, status, created_at, updated_at";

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

Result<json> SqliteBankStore::papers() {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // Returns the paper heads only, without sections. The id settles the order of papers that
    // share the same updated_at.
    auto stmt = db->cached(std::string("SELECT ") + kPaperColumns +
                           " FROM papers ORDER BY updated_at DESC, id");
    json out = json::array();
    while (stmt.step()) out.push_back(read_paper(stmt));
    return out;
  });
}

Result<json> SqliteBankStore::paper(const std::string& id) {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // One deferred read transaction covers the three queries, so the head, sections and items come
    // from the same snapshot even if a writer commits in between.
    Transaction tx(*db, Mode::deferred);
    auto head = db->prepare(std::string("SELECT ") + kPaperColumns + " FROM papers WHERE id = ?1");
    head.bind(1, id);
    if (!head.step()) return make_error(ErrorKind::not_found, "试卷不存在");
    json paper = read_paper(head);
    json sections = json::array();
    // Maps a section id to its index in the JSON array, so that all items can be fetched with one
    // query and then sorted into their sections, rather than running a query per section.
    std::unordered_map<std::string, std::size_t> section_index;
    auto section_stmt = db->prepare(
        "SELECT id, title, description FROM paper_sections WHERE paper_id = ?1 "
        "ORDER BY sort_order, rowid");
    section_stmt.bind(1, id);
    while (section_stmt.step()) {
      json section = {
          {"id", section_stmt.text(0)}, {"title", section_stmt.text(1)}, {"items", json::array()}};
      // A section without a description lacks the key, whereas the paper head shows a missing
      // description as null.
      if (!section_stmt.is_null(2)) section["description"] = section_stmt.text(2);
      // The size before the push is the index the new section will have: the first gets 0, the
      // second 1.
      section_index[section_stmt.text(0)] = sections.size();
      sections.push_back(std::move(section));
    }
    // Items of different sections arrive mixed, because the order is by sort_order over the whole
    // paper; appending them as they come still leaves each section in its own order. rowid settles
    // equal sort values. Four item columns precede the question columns, which is why
    // read_question starts at 4.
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

Result<std::string> SqliteBankStore::create_paper(const PaperFields& paper) {
  return guarded([&]() -> Result<std::string> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    const std::string id = new_record_id();
    const std::string now = now_timestamp();
    // A single INSERT is atomic in SQLite by itself and there is nothing to check first, so no
    // explicit transaction is opened. A missing title is stored as an empty string and a missing
    // status as "draft".
    auto stmt = db.prepare(
        "INSERT INTO papers (id, title, description, time_limit, total_score, status, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
    stmt.bind(1, id).bind(2, paper.title.value_or("")).bind(3, paper.description);
    stmt.bind(4, paper.time_limit).bind(5, paper.total_score);
    stmt.bind(6, paper.status.value_or("draft")).bind(7, now);
    stmt.run();
    return id;
  });
}

Status SqliteBankStore::update_paper(const std::string& id, const PaperFields& paper) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    // The clearable columns have three outcomes: the clear flag wins and stores NULL, otherwise a
    // given value is stored, otherwise the old one stays. With clear_time_limit set and a
    // time_limit of 60, the result is NULL. Title and status can be replaced but not cleared.
    auto stmt = db.prepare(
        "UPDATE papers SET title = coalesce(?2, title), "
        "description = CASE WHEN ?3 THEN NULL ELSE coalesce(?4, description) END, "
        "time_limit = CASE WHEN ?5 THEN NULL ELSE coalesce(?6, time_limit) END, "
        "total_score = CASE WHEN ?7 THEN NULL ELSE coalesce(?8, total_score) END, "
        "status = coalesce(?9, status), updated_at = ?10 WHERE id = ?1");
    stmt.bind(1, id).bind(2, paper.title).bind(3, paper.clear_description ? 1 : 0);
    stmt.bind(4, paper.description).bind(5, paper.clear_time_limit ? 1 : 0);
    stmt.bind(6, paper.time_limit).bind(7, paper.clear_total_score ? 1 : 0);
    stmt.bind(8, paper.total_score).bind(9, paper.status).bind(10, now_timestamp());
    stmt.run();
    // SQLite counts rows matched by an UPDATE even when the values stay the same, so 0 can only
    // mean that the id does not exist.
    if (db.changes() == 0) return make_error(ErrorKind::not_found, "试卷不存在");
    return ok_status();
  });
}

Status SqliteBankStore::delete_paper(const std::string& id, bool with_questions) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    if (!exists(db, "papers", id)) return make_error(ErrorKind::not_found, "试卷不存在");
    if (with_questions) {
      // The questions are found through the paper's sections and items, so this has to run before
      // the paper itself is deleted.
      db.prepare(
            "DELETE FROM questions WHERE id IN (SELECT i.question_id FROM paper_items i "
            "JOIN paper_sections s ON s.id = i.section_id WHERE s.paper_id = ?1)")
          .bind(1, id)
          .run();
    }
    db.prepare("DELETE FROM papers WHERE id = ?1").bind(1, id).run();
    tx.commit();
    return ok_status();
  });
}

Result<std::string> SqliteBankStore::import_paper(const std::string& title,
                                                  const std::vector<ImportSection>& sections) {
  return guarded([&]() -> Result<std::string> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    // The paper, its sections, questions and items form one transaction, so an import that fails
    // halfway is not committed as a partial paper.
    Transaction tx(db, Mode::immediate);
    const std::string paper_id = new_record_id();
    const std::string now = now_timestamp();
    db.prepare(
          "INSERT INTO papers (id, title, status, created_at, updated_at) "
          "VALUES (?1, ?2, 'draft', ?3, ?3)")
        .bind(1, paper_id)
        .bind(2, title)
        .bind(3, now)
        .run();
    // Sort values come straight from the list indexes, for sections here and for items within each
    // section below, so the imported order is kept. Both start at 0, which fits next_order when
    // more are added later.
    for (std::size_t s = 0; s < sections.size(); ++s) {
      const std::string section_id = new_record_id();
      db.prepare(
            "INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES (?1, ?2, ?3, ?4)")
          .bind(1, section_id)
          .bind(2, paper_id)
          .bind(3, sections[s].title)
          .bind(4, static_cast<double>(s))
          .run();
      for (std::size_t i = 0; i < sections[s].questions.size(); ++i) {
        // The question must be inserted first, since the item needs its new id. It receives the
        // same timestamp as the paper.
        const auto question_id = insert_question(db, sections[s].questions[i], now);
        auto item = db.cached(
            "INSERT INTO paper_items (id, section_id, question_id, sort_order) "
            "VALUES (?1, ?2, ?3, ?4)");
        item.bind(1, new_record_id()).bind(2, section_id).bind(3, question_id);
        item.bind(4, static_cast<double>(i)).run();
      }
    }
    tx.commit();
    return paper_id;
  });
}

// --- sections and items -------------------------------------------------------------------------

Result<std::string> SqliteBankStore::create_section(const std::string& paper_id,
                                                    const std::string& title) {
  return guarded([&]() -> Result<std::string> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    if (!exists(db, "papers", paper_id)) return make_error(ErrorKind::not_found, "试卷不存在");
    const std::string id = new_record_id();
    // A new section goes after the last one of this paper; the first section of an empty paper
    // gets 0.
    const double order =
        next_order(db, "SELECT max(sort_order) FROM paper_sections WHERE paper_id = ?1", paper_id);
    db.prepare(
          "INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, id)
        .bind(2, paper_id)
        .bind(3, title)
        .bind(4, order)
        .run();
    touch_paper(db, paper_id, now_timestamp());
    tx.commit();
    return id;
  });
}

Status SqliteBankStore::update_section(const std::string& id, const SectionFields& fields) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    // This lookup does two jobs: it proves that the section exists and supplies the paper to touch
    // after the update.
    const auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    auto stmt = db.prepare(
        "UPDATE paper_sections SET title = coalesce(?2, title), "
        "description = coalesce(?3, description), sort_order = coalesce(?4, sort_order) "
        "WHERE id = ?1");
    stmt.bind(1, id).bind(2, fields.title).bind(3, fields.description).bind(4, fields.sort_order);
    stmt.run();
    touch_paper(db, *paper_id, now_timestamp());
    tx.commit();
    return ok_status();
  });
}

Status SqliteBankStore::delete_section(const std::string& id) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    // Read before the delete, because the section's own row is what leads to the paper.
    const auto paper_id = paper_of_section(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    db.prepare("DELETE FROM paper_sections WHERE id = ?1").bind(1, id).run();
    touch_paper(db, *paper_id, now_timestamp());
    tx.commit();
    return ok_status();
  });
}

Status SqliteBankStore::reorder_sections(const std::vector<std::string>& ids) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    auto done = reorder(db, ids, "SELECT paper_id FROM paper_sections WHERE id = ?1",
                        "SELECT id FROM paper_sections WHERE paper_id = ?1",
                        "UPDATE paper_sections SET sort_order = ?2 WHERE id = ?1", "题块不存在",
                        "sectionIds 必须恰好列出该试卷的全部题块，且不能重复");
    if (!done) return done;
    // reorder has already refused an empty list and found the first id, and the same transaction
    // is still open, so both front() and the dereference are valid here.
    touch_paper(db, *paper_of_section(db, ids.front()), now_timestamp());
    tx.commit();
    return ok_status();
  });
}

Result<std::string> SqliteBankStore::add_item(const std::string& section_id,
                                              const std::string& question_id,
                                              std::optional<double> score) {
  return guarded([&]() -> Result<std::string> {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    const auto paper_id = paper_of_section(db, section_id);
    if (!paper_id) return make_error(ErrorKind::not_found, "题块不存在");
    if (!exists(db, "questions", question_id))
      return make_error(ErrorKind::not_found, "题目不存在");
    const std::string id = new_record_id();
    // The item goes after the last one in its section, not in the whole paper, as sort values are
    // counted separately per section. An absent score is bound as NULL.
    const double order =
        next_order(db, "SELECT max(sort_order) FROM paper_items WHERE section_id = ?1", section_id);
    db.prepare(
          "INSERT INTO paper_items (id, section_id, question_id, score, sort_order) "
          "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, id)
        .bind(2, section_id)
        .bind(3, question_id)
        .bind(4, score)
        .bind(5, order)
        .run();
    touch_paper(db, *paper_id, now_timestamp());
    tx.commit();
    return id;
  });
}

Status SqliteBankStore::update_item(const std::string& id, const ItemFields& fields) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    const auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    std::optional<double> order = fields.sort_order;
    if (fields.section_id) {
      const auto target_paper = paper_of_section(db, *fields.section_id);
      if (!target_paper) return make_error(ErrorKind::not_found, "题块不存在");
      // Moves stay within one paper, which is also why touching a single paper at the end is
      // enough.
      if (*target_paper != *paper_id) {
        return make_error(ErrorKind::invalid, "sectionId: 不能把题目移到另一份试卷的题块");
      }
      // A moved item goes to the end of its new section.
      order = next_order(db, "SELECT max(sort_order) FROM paper_items WHERE section_id = ?1",
                         *fields.section_id);
    }
    // The score has a clear flag because NULL means "keep" to coalesce, so an unset score alone
    // could never remove a stored one.
    auto stmt = db.prepare(
        "UPDATE paper_items SET score = CASE WHEN ?2 THEN NULL ELSE coalesce(?3, score) END, "
        "sort_order = coalesce(?4, sort_order), section_id = coalesce(?5, section_id) "
        "WHERE id = ?1");
    stmt.bind(1, id).bind(2, fields.clear_score ? 1 : 0).bind(3, fields.score);
    stmt.bind(4, order).bind(5, fields.section_id);
    stmt.run();
    touch_paper(db, *paper_id, now_timestamp());
    tx.commit();
    return ok_status();
  });
}

Status SqliteBankStore::delete_item(const std::string& id) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    // Must come before the delete, as the join that finds the paper starts from the item's row.
    const auto paper_id = paper_of_item(db, id);
    if (!paper_id) return make_error(ErrorKind::not_found, "试卷条目不存在");
    db.prepare("DELETE FROM paper_items WHERE id = ?1").bind(1, id).run();
    touch_paper(db, *paper_id, now_timestamp());
    tx.commit();
    return ok_status();
  });
}

Status SqliteBankStore::reorder_items(const std::vector<std::string>& ids) {
  return guarded([&]() -> Status {
    auto lease = database_.write();
    auto& db = *lease.connection;
    Transaction tx(db, Mode::immediate);
    // The owner here is a section, so the list has to name all items of that one section; ids from
    // a second section of the same paper make the sets differ and are refused.
    auto done = reorder(db, ids, "SELECT section_id FROM paper_items WHERE id = ?1",
                        "SELECT id FROM paper_items WHERE section_id = ?1",
                        "UPDATE paper_items SET sort_order = ?2 WHERE id = ?1", "试卷条目不存在",
                        "itemIds 必须恰好列出该题块的全部题目，且不能重复");
    if (!done) return done;
    // The owner that reorder worked with was the section, so the paper is looked up separately,
    // going from the first item through its section.
    touch_paper(db, *paper_of_item(db, ids.front()), now_timestamp());
    tx.commit();
    return ok_status();
  });
}

}  // namespace varnel::store
